/*
 * Every alert is formatted printf-style and passed to Deliver. Deliver calls the installed sink
 * or, when none is set, prints to stderr with a program prefix. SetAlertSink swaps the sink and
 * returns the previous one.
 */
#include "toolbox/Alert.h"

#include <cstdio>
#include <utility>
#include <vector>

namespace {

AlertSink& CurrentSink() {
  // A function-local static is built on first use, so the sink exists before any alert reads it.
  static AlertSink sink;
  return sink;
}

void Deliver(const std::string& message) {
  const AlertSink& sink = CurrentSink();
  if (sink) {
    sink(message);
  } else {
    std::fprintf(stderr, "orvella-scan: %s\n", message.c_str());
  }
}

}  // namespace

AlertSink SetAlertSink(AlertSink sink) {
  return std::exchange(CurrentSink(), std::move(sink));
}

std::string FormatMessageV(const char* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  // A copy is measured because vsnprintf consumes the list; the original is kept for the real
  // write.
  const int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  // Zero-length text and format errors both give an empty string.
  if (length <= 0) return {};
  std::vector<char> buffer(static_cast<size_t>(length) + 1);
  std::vsnprintf(buffer.data(), buffer.size(), format, args);
  return std::string(buffer.data(), static_cast<size_t>(length));
}

std::string FormatMessage(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = FormatMessageV(format, args);
  va_end(args);
  return text;
}

void Collapse(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = FormatMessageV(format, args);
  va_end(args);
  Deliver(text);
}

void Alerte(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = FormatMessageV(format, args);
  va_end(args);
  Deliver(text);
}

void MessageDebug(const char*, ...) {}
