// Small helpers for looking at canvases in tests.
#pragma once

#include <set>
#include <string>
#include <utility>

#include "Canvas.h"

namespace umbra::test {

inline constexpr pixel_t kPaper = 0;  // not a colour drawing can produce: alpha 0
inline const pixel_t kInk = pack_opaque(rgb_color{255, 255, 255, 255});

// A canvas cleared to kPaper.
inline Canvas blank(int32 w, int32 h) {
  Canvas c(w, h);
  c.Fill(kPaper);
  return c;
}

// The canvas as rows of '#' (not paper) and '.', one line per row.
inline std::string picture(const Canvas& c) {
  std::string out;
  for (int32 y = 0; y < c.height(); ++y) {
    for (int32 x = 0; x < c.width(); ++x) out += c.at(x, y) == kPaper ? '.' : '#';
    out += '\n';
  }
  return out;
}

// Joins rows into the form picture() produces.
inline std::string rows(std::initializer_list<const char*> lines) {
  std::string out;
  for (const char* l : lines) {
    out += l;
    out += '\n';
  }
  return out;
}

using PixelSet = std::set<std::pair<int32, int32>>;

inline PixelSet inked(const Canvas& c) {
  PixelSet s;
  for (int32 y = 0; y < c.height(); ++y)
    for (int32 x = 0; x < c.width(); ++x)
      if (c.at(x, y) != kPaper) s.emplace(x, y);
  return s;
}

// Gives every pixel its own value (opaque), so that moves can be traced.
inline void number_pixels(Canvas& c) {
  for (int32 y = 0; y < c.height(); ++y)
    for (int32 x = 0; x < c.width(); ++x)
      c.WritableRow(y)[x] = pack_opaque(rgb_color{static_cast<uint8>(x), static_cast<uint8>(y), 7, 255});
}

}  // namespace umbra::test
