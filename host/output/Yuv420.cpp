#include "output/Yuv420.h"

#include <algorithm>

namespace umbra {

namespace {

// BT.709 in the studio range (Y 16 … 235, Cb and Cr 16 … 240) from
// full-range RGB, in 16-bit fixed point. Each chroma row sums to 0, so that
// greys carry no colour; the luma row sums to 219 / 255.
constexpr int32 kYr = 11966, kYg = 40254, kYb = 4064;
constexpr int32 kUr = -6596, kUg = -22189, kUb = 28785;
constexpr int32 kVr = 28784, kVg = -26145, kVb = -2639;
constexpr int32 kOne = 1 << 16;

inline int32 red(pixel_t p) { return (p >> kPixelRedShift) & 0xff; }
inline int32 green(pixel_t p) { return (p >> kPixelGreenShift) & 0xff; }
inline int32 blue(pixel_t p) { return (p >> kPixelBlueShift) & 0xff; }

inline uint8 luma(pixel_t p) {
  return static_cast<uint8>((kYr * red(p) + kYg * green(p) + kYb * blue(p) + 16 * kOne + kOne / 2) >> 16);
}

// A chroma sample from the sums of n pixels: the offset 128 keeps the sum
// positive, so the division rounds to the nearest.
inline uint8 chroma(int32 cr, int32 cg, int32 cb, int32 sr, int32 sg, int32 sb, int32 n) {
  const int64 scale = static_cast<int64>(n) * kOne;
  const int64 total = 128 * scale + scale / 2 + static_cast<int64>(cr) * sr + static_cast<int64>(cg) * sg +
                      static_cast<int64>(cb) * sb;
  return static_cast<uint8>(total / scale);
}

}  // namespace

size_t yuv420_size(int32 width, int32 height) {
  const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
  return w * h + 2 * ((w + 1) / 2) * ((h + 1) / 2);
}

void canvas_to_yuv420(const Canvas& canvas, int32 width, int32 height, uint8* out) {
  const int32 cw = (width + 1) / 2;
  const int32 ch = (height + 1) / 2;
  uint8* const yPlane = out;
  uint8* const uPlane = out + static_cast<size_t>(width) * static_cast<size_t>(height);
  uint8* const vPlane = uPlane + static_cast<size_t>(cw) * static_cast<size_t>(ch);
  const int32 shownWidth = std::min(width, canvas.width());
  const int32 shownHeight = std::min(height, canvas.height());
  auto row_of = [&](int32 y) -> const pixel_t* { return y < shownHeight ? canvas.row(y) : nullptr; };

  for (int32 y = 0; y < height; ++y) {
    uint8* dst = yPlane + static_cast<size_t>(y) * static_cast<size_t>(width);
    int32 x = 0;
    if (const pixel_t* src = row_of(y)) {
      for (; x < shownWidth; ++x) dst[x] = luma(src[x]);
    }
    std::fill(dst + x, dst + width, static_cast<uint8>(16));
  }

  for (int32 cy = 0; cy < ch; ++cy) {
    const int32 y0 = 2 * cy;
    const bool twoRows = y0 + 1 < height;
    const pixel_t* row0 = row_of(y0);
    const pixel_t* row1 = twoRows ? row_of(y0 + 1) : nullptr;
    uint8* u = uPlane + static_cast<size_t>(cy) * static_cast<size_t>(cw);
    uint8* v = vPlane + static_cast<size_t>(cy) * static_cast<size_t>(cw);
    // Whole blocks of canvas pixels first, then the edge, where pixels may
    // lie beyond the canvas (black) or beyond the frame (left out).
    int32 cx = 0;
    if (row0 && row1) {
      const int32 whole = shownWidth / 2;
      for (; cx < whole; ++cx) {
        const pixel_t* a = row0 + 2 * cx;
        const pixel_t* b = row1 + 2 * cx;
        const int32 sr = red(a[0]) + red(a[1]) + red(b[0]) + red(b[1]);
        const int32 sg = green(a[0]) + green(a[1]) + green(b[0]) + green(b[1]);
        const int32 sb = blue(a[0]) + blue(a[1]) + blue(b[0]) + blue(b[1]);
        u[cx] = chroma(kUr, kUg, kUb, sr, sg, sb, 4);
        v[cx] = chroma(kVr, kVg, kVb, sr, sg, sb, 4);
      }
    }
    for (; cx < cw; ++cx) {
      int32 sr = 0, sg = 0, sb = 0, n = 0;
      for (int32 dy = 0; dy < (twoRows ? 2 : 1); ++dy) {
        const pixel_t* row = dy == 0 ? row0 : row1;
        for (int32 x = 2 * cx; x < std::min(2 * cx + 2, width); ++x) {
          ++n;
          if (row && x < shownWidth) {
            sr += red(row[x]);
            sg += green(row[x]);
            sb += blue(row[x]);
          }
        }
      }
      u[cx] = chroma(kUr, kUg, kUb, sr, sg, sb, n);
      v[cx] = chroma(kVr, kVg, kVb, sr, sg, sb, n);
    }
  }
}

}  // namespace umbra
