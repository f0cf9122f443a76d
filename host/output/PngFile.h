// Pictures in PNG files: the --screen picture in, frames and screenshots out.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

#include "Canvas.h"

namespace umbra {

// Reads a PNG of any colour type as opaque pixels (transparency is laid over
// black). Throws a HostError (status 1) naming the file and the cause.
Canvas read_png(const std::filesystem::path& file);
// The same from an open stream (standard input), `name` in the messages.
Canvas read_png(std::FILE* in, const std::string& name);

// Writes the canvas as an 8-bit RGB PNG: what a screenshot would show.
// False when libpng or the stream fails, with the errno value of the cause
// in `*error` when given (ENOSPC for a full disk; ENOMEM when libpng ran out
// of memory). The stream's buffer may still hold the end: check its flush.
bool write_png(std::FILE* out, const Canvas& canvas, int* error = nullptr);

}  // namespace umbra
