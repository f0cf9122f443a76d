/*
 * Holds the log's output stream and writes formatted lines to it; while no stream is set, a line
 * is dropped before its arguments are read.
 */
#include "Trace.h"
#include "private/HostHooks.h"

#include <cstdarg>

namespace umbra::trace {

std::FILE* g_output = nullptr;

void set_output(std::FILE* out) { g_output = out; }

void line(const char* format, ...) {
  if (!g_output) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(g_output, format, args);
  va_end(args);
  std::fputc('\n', g_output);
}

const char* fmt_float(char* buffer, size_t size, float value) {
  std::snprintf(buffer, size, "%.9g", static_cast<double>(value));
  return buffer;
}

}  // namespace umbra::trace
