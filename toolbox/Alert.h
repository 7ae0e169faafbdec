// Alerts: formatted messages for the user. They never block: each one is handed to the
// current alert sink (stderr by default; the GUI shows a dialog, tests keep a list).
#pragma once
#include <cstdarg>
#include <functional>
#include <string>

using AlertSink = std::function<void(const std::string& message)>;

/// Installs the sink that receives every alert; an empty function restores the stderr sink.
/// Returns the sink that was installed before.
AlertSink SetAlertSink(AlertSink sink);

/// Formats printf-style and returns the text.
std::string FormatMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatMessageV(const char* format, va_list args);

/// A state that should not occur: formats the message, hands it to the sink and returns.
void Collapse(const char* format, ...) __attribute__((format(printf, 1, 2)));

/// A user-facing problem (a named alert): formats the message, hands it to the sink and returns.
void Alerte(const char* format, ...) __attribute__((format(printf, 1, 2)));

/// Trace hook: does nothing.
void MessageDebug(const char* format, ...) __attribute__((format(printf, 1, 2)));
