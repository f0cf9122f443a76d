// What the canvas's files share (not part of the kit): its limits, the
// rounding of coordinates to pixels, and the fill of runs of pixels.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>

#include "Canvas.h"

namespace umbra::canvas_core {

constexpr int32 kMaxSide = 16384;

// Rectangles, ellipses, copies and arc centres beyond this are clamped or
// refused; well past any canvas, small enough for exact 64-bit products.
constexpr double kReach = 1073741824.0;  // 2^30

// floor for finite doubles well inside the int64 range (the C library's
// floor is a call on the baseline instruction set).
inline int64 floor_int(double d) {
  const int64 t = static_cast<int64>(d);
  return t - (static_cast<double>(t) > d ? 1 : 0);
}

inline int64 ceil_int(double d) { return -floor_int(-d); }

// The pixel a coordinate names: floor(v + 0.5). v must be finite and well
// inside the int64 range; a float widened to double adds 0.5 exactly.
inline int64 pixel_of(double v) { return floor_int(v + 0.5); }

// pixel_of for a value that only has to be compared with the canvas: values
// beyond the reach are pinned to it.
inline int64 clamped_pixel_of(double v) {
  if (v < -kReach) return static_cast<int64>(-kReach);
  if (v > kReach) return static_cast<int64>(kReach);
  return pixel_of(v);
}

// A whole number small enough that the polygon arithmetic on it is exact.
inline bool is_whole(float v) { return std::fabs(v) <= 16777216.0f && std::floor(v) == v; }

inline int64 floor_div(int64 a, int64 b) {  // b > 0
  const int64 q = a / b;
  return q - ((a % b) < 0 ? 1 : 0);
}

inline int64 ceil_div(int64 a, int64 b) {  // b > 0
  const int64 q = a / b;
  return q + ((a % b) > 0 ? 1 : 0);
}

inline bool finite4(double a, double b, double c, double d) {
  // Any NaN or infinity makes the sum NaN or infinite; finite floats cannot
  // overflow a double sum.
  return std::isfinite(a + b + c + d);
}

// Stores n copies of v: 16 bytes at a time, long runs through the C
// library. Where a wide character is a pixel's size that is wmemset, whose
// stores are wider than this file may assume the processor has (and which
// is as fast as memset on long runs, faster on runs of a kilobyte);
// elsewhere memset, for values whose four bytes are equal.
inline void fill_run(pixel_t* p, int64 n, pixel_t v) {
  if (n < 4) {
    for (int64 i = 0; i < n; ++i) p[i] = v;
    return;
  }
  if constexpr (sizeof(wchar_t) == sizeof(pixel_t)) {
    if (n >= 256) {
      std::wmemset(reinterpret_cast<wchar_t*>(p), static_cast<wchar_t>(v), static_cast<size_t>(n));
      return;
    }
  } else {
    if (n >= 64 && (v & 0xffu) * 0x01010101u == v) {
      std::memset(p, static_cast<int>(v & 0xffu), static_cast<size_t>(n) * sizeof(pixel_t));
      return;
    }
  }
  typedef uint32 quad __attribute__((vector_size(16)));
  const quad q = {v, v, v, v};
  int64 i = 0;
  for (; i + 16 <= n; i += 16) {
    std::memcpy(p + i, &q, sizeof q);
    std::memcpy(p + i + 4, &q, sizeof q);
    std::memcpy(p + i + 8, &q, sizeof q);
    std::memcpy(p + i + 12, &q, sizeof q);
  }
  for (; i + 4 <= n; i += 4) std::memcpy(p + i, &q, sizeof q);
  if (i < n) std::memcpy(p + n - 4, &q, sizeof q);  // the last four, overlapping
}

// Fills the pixels l..r x t..b (inclusive) that lie on the canvas.
inline void fill_box(pixel_t* px, int64 w, int64 h, int64 l, int64 t, int64 r, int64 b, pixel_t p) {
  l = std::max<int64>(l, 0);
  t = std::max<int64>(t, 0);
  r = std::min<int64>(r, w - 1);
  b = std::min<int64>(b, h - 1);
  if (l > r || t > b) return;
  const int64 n = r - l + 1;
  if (n == w) {  // whole rows lie one after the other
    fill_run(px + t * w, n * (b - t + 1), p);
    return;
  }
  for (int64 y = t; y <= b; ++y) fill_run(px + y * w + l, n, p);
}

}  // namespace umbra::canvas_core
