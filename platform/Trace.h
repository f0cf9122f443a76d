// The draw-call log: one line per call a module makes on its view.
//
// Logging is off until the host sets an output. Each logging point costs one
// pointer test when it is off, so drawing stays fast in live runs.
#pragma once

#include <cstdio>

#include "GraphicsDefs.h"
#include "SupportDefs.h"

namespace umbra::trace {

extern std::FILE* g_output;

inline bool active() { return g_output != nullptr; }

// Writes one line: the formatted text and a newline.
void line(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Formats a float so that it reads back as the same float ("%.9g").
const char* fmt_float(char* buffer, size_t size, float value);

inline const char* pattern_name(const pattern& p) { return is_low_pattern(p) ? "low" : "high"; }

}  // namespace umbra::trace
