// The canvas's copies: block moves within it and rasters drawn into it,
// scaled to the pixel under each destination pixel's centre.
#include "Canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "CanvasCore.h"

namespace umbra {

using namespace canvas_core;

namespace {

// A view of a raster for the scaled copies.
struct Raster {
  const pixel_t* pixels;
  int64 width;
  int64 height;
  int64 stride;
};

// The source coordinate for destination offset k of a span of dn pixels
// mapped from sn pixels: the source pixel under the destination pixel's centre.
inline int64 nearest(int64 k, int64 sn, int64 dn) { return ((2 * k + 1) * sn) / (2 * dn); }


}  // namespace

namespace {

// Scaled nearest-pixel copy of src (sl, st, sw x sh) from a raster to dst
// (dl, dt, dw x dh) on the canvas. Only source pixels inside the raster are
// read; destination pixels whose source lies outside it are left alone. When
// the source may share memory with the destination, the needed source block
// goes through `scratch` first.
//
// Returns the box it wrote, l > r when none.
struct Box {
  int64 l, t, r, b;
};

Box scaled_copy(pixel_t* canvas, int64 cw, int64 ch, Raster src, int64 sl, int64 st, int64 sw,
                int64 sh, int64 dl, int64 dt, int64 dw, int64 dh, bool aliased, pixel_t orMask,
                std::vector<pixel_t>& scratch, std::vector<int32>& columns) {
  int64 x0 = std::max<int64>(dl, 0), x1 = std::min<int64>(dl + dw - 1, cw - 1);
  int64 y0 = std::max<int64>(dt, 0), y1 = std::min<int64>(dt + dh - 1, ch - 1);
  // Trim destination columns and rows whose source falls off the raster;
  // the mapping is monotone, so the rest is one block.
  while (x0 <= x1 && sl + nearest(x0 - dl, sw, dw) < 0) ++x0;
  while (x0 <= x1 && sl + nearest(x1 - dl, sw, dw) >= src.width) --x1;
  while (y0 <= y1 && st + nearest(y0 - dt, sh, dh) < 0) ++y0;
  while (y0 <= y1 && st + nearest(y1 - dt, sh, dh) >= src.height) --y1;
  if (x0 > x1 || y0 > y1) return Box{0, 0, -1, -1};

  const int64 sx0 = sl + nearest(x0 - dl, sw, dw), sx1 = sl + nearest(x1 - dl, sw, dw);
  const int64 sy0 = st + nearest(y0 - dt, sh, dh), sy1 = st + nearest(y1 - dt, sh, dh);
  const size_t ncols = static_cast<size_t>(x1 - x0 + 1);
  if (columns.size() < ncols) columns.resize(ncols);
  for (int64 x = x0; x <= x1; ++x) columns[static_cast<size_t>(x - x0)] = static_cast<int32>(sl + nearest(x - dl, sw, dw) - sx0);

  Raster from = src;
  int64 fromX = sx0, fromY = sy0;
  if (aliased) {
    const int64 bw = sx1 - sx0 + 1, bh = sy1 - sy0 + 1;
    const size_t need = static_cast<size_t>(bw * bh);
    if (scratch.size() < need) scratch.resize(need);
    for (int64 y = 0; y < bh; ++y)
      std::memcpy(scratch.data() + y * bw, src.pixels + (sy0 + y) * src.stride + sx0,
                  static_cast<size_t>(bw) * sizeof(pixel_t));
    from = Raster{scratch.data(), bw, bh, bw};
    fromX = 0;
    fromY = 0;
  }
  const int32* const map = columns.data();
  int64 lastRow = -1;
  for (int64 y = y0; y <= y1; ++y) {
    const int64 sy = st + nearest(y - dt, sh, dh) - sy0 + fromY;
    pixel_t* const out = canvas + y * cw + x0;
    if (sy == lastRow) {
      // Enlarged: this row is the one above again.
      std::memcpy(out, out - cw, ncols * sizeof(pixel_t));
      continue;
    }
    lastRow = sy;
    const pixel_t* const in = from.pixels + sy * from.stride + fromX;
    // Four at a time, all read before any is written: the stores may not
    // be assumed to leave the column table alone.
    size_t i = 0;
    for (; i + 4 <= ncols; i += 4) {
      const pixel_t a = in[map[i]], b = in[map[i + 1]], c = in[map[i + 2]], d = in[map[i + 3]];
      out[i] = a | orMask;
      out[i + 1] = b | orMask;
      out[i + 2] = c | orMask;
      out[i + 3] = d | orMask;
    }
    for (; i < ncols; ++i) out[i] = in[map[i]] | orMask;
  }
  return Box{x0, y0, x1, y1};
}

struct PixelRect {
  int64 l, t, w, h;
};

// Rounds a copy rectangle to pixels; false for one that is empty, not finite
// or out of reach.
bool copy_rect(BRect r, PixelRect& out) {
  if (!finite4(r.left, r.top, r.right, r.bottom)) return false;
  if (r.right < r.left || r.bottom < r.top) return false;
  if (std::fabs(r.left) > kReach || std::fabs(r.top) > kReach || std::fabs(r.right) > kReach ||
      std::fabs(r.bottom) > kReach)
    return false;
  out.l = pixel_of(r.left);
  out.t = pixel_of(r.top);
  out.w = pixel_of(r.right) - out.l + 1;
  out.h = pixel_of(r.bottom) - out.t + 1;
  return true;
}

}  // namespace

void Canvas::CopyBits(BRect src, BRect dst) {
  PixelRect s, d;
  if (!copy_rect(src, s) || !copy_rect(dst, d)) return;
  const int64 w = fWidth, h = fHeight;
  if (s.w != d.w || s.h != d.h) {
    const Box box = scaled_copy(fPixels.data(), w, h, Raster{fPixels.data(), w, h, w}, s.l, s.t, s.w, s.h, d.l,
                                d.t, d.w, d.h, true, 0, fScratch, fColumns);
    MarkBox(box.l, box.t, box.r, box.b);
    return;
  }
  const int64 ox = d.l - s.l, oy = d.t - s.t;
  if (ox == 0 && oy == 0) return;
  // Source columns and rows that exist and whose destination exists too.
  const int64 x0 = std::max({s.l, int64{0}, -ox});
  const int64 x1 = std::min({s.l + s.w - 1, w - 1, w - 1 - ox});
  const int64 y0 = std::max({s.t, int64{0}, -oy});
  const int64 y1 = std::min({s.t + s.h - 1, h - 1, h - 1 - oy});
  if (x0 > x1 || y0 > y1) return;
  MarkBox(x0 + ox, y0 + oy, x1 + ox, y1 + oy);
  const size_t bytes = static_cast<size_t>(x1 - x0 + 1) * sizeof(pixel_t);
  pixel_t* const px = fPixels.data();
  // Moving down, the lower rows go first so that no source row is
  // overwritten before it is read; memmove takes care of each row.
  if (oy > 0) {
    for (int64 y = y1; y >= y0; --y) std::memmove(px + (y + oy) * w + x0 + ox, px + y * w + x0, bytes);
  } else {
    for (int64 y = y0; y <= y1; ++y) std::memmove(px + (y + oy) * w + x0 + ox, px + y * w + x0, bytes);
  }
}

void Canvas::DrawPixels(const pixel_t* srcPixels, int32 srcWidth, int32 srcHeight, int32 srcStride,
                        BRect src, BRect dst) {
  if (!srcPixels || srcWidth <= 0 || srcHeight <= 0 || srcStride < srcWidth) return;
  PixelRect s, d;
  if (!copy_rect(src, s) || !copy_rect(dst, d)) return;
  const pixel_t* const begin = fPixels.data();
  const pixel_t* const end = begin + fPixels.size();
  const pixel_t* const srcEnd = srcPixels + static_cast<size_t>(srcStride) * (srcHeight - 1) + srcWidth;
  const bool aliased = !fPixels.empty() && std::less<const pixel_t*>()(srcPixels, end) &&
                       std::less<const pixel_t*>()(begin, srcEnd);
  const Box box = scaled_copy(fPixels.data(), fWidth, fHeight, Raster{srcPixels, srcWidth, srcHeight, srcStride},
                              s.l, s.t, s.w, s.h, d.l, d.t, d.w, d.h, aliased, pack_opaque(rgb_color{0, 0, 0, 0}),
                              fScratch, fColumns);
  MarkBox(box.l, box.t, box.r, box.b);
}

}  // namespace umbra