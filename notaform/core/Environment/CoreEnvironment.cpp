/*
 * Reads environment variables and writes optional log lines to stderr. NOTAFORM_LOG is read again
 * on every Log call, so logging follows the variable as it changes.
 */
#include "notaform/core/Environment/CoreEnvironment.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace CoreEnvironment {

std::string GetVariable(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  return value != nullptr ? std::string(value) : std::string();
}

bool IsLogging() {
  const std::string flag = GetVariable("NOTAFORM_LOG");
  return !flag.empty() && flag != "0";
}

void Log(const char* format, ...) {
  if (!IsLogging()) return;
  char line[1024];
  va_list args;
  va_start(args, format);
  // Longer messages are cut to 1023 bytes; vsnprintf always null-terminates the buffer.
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  std::fprintf(stderr, "notaform: %s\n", line);
}

}  // namespace CoreEnvironment
