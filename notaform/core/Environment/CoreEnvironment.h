// Environment and logging of the Notaform library. Logging is silent unless the environment
// variable NOTAFORM_LOG is set (to anything but "0"); its lines then go to stderr.
#pragma once
#include <string>

namespace CoreEnvironment {

/// The value of an environment variable, or empty when it is not set.
std::string GetVariable(const std::string& name);

/// True when log lines are written.
bool IsLogging();

/// Writes one formatted log line "notaform: ..." when logging is on.
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace CoreEnvironment
