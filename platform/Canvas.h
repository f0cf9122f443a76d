// The raster a view draws into: 32-bit pixels, no antialiasing.
//
// Pixel (x, y) is the unit cell centred on the integer point (x, y); a float
// coordinate v names the pixel floor(v + 0.5). Every operation clips to the
// canvas, draws nothing for a NaN or infinite coordinate, and allocates
// nothing once its reused buffers have grown. Sides are at most 16384.
//
// Far coordinates: rectangle and ellipse edges beyond 2^30 are pinned
// there; an arc whose centre lies beyond 2^30 and a copy with a rectangle
// edge beyond 2^30 draw nothing; a line with an end beyond 2^24 is first cut
// to a box 2^23 around the canvas (in double, from the line's equation).
#pragma once

#include <vector>

#include "GraphicsDefs.h"
#include "Point.h"
#include "Rect.h"
#include "SupportDefs.h"

namespace umbra {

// A pixel as stored: the bytes red, green, blue, alpha in memory order.
using pixel_t = uint32;

// Packs a colour as an opaque pixel (the alpha of drawing colours is ignored).
inline pixel_t pack_opaque(rgb_color c) {
  const uint8 bytes[4] = {c.red, c.green, c.blue, 255};
  pixel_t p;
  __builtin_memcpy(&p, bytes, 4);
  return p;
}

inline rgb_color unpack(pixel_t p) {
  uint8 bytes[4];
  __builtin_memcpy(bytes, &p, 4);
  return rgb_color{bytes[0], bytes[1], bytes[2], bytes[3]};
}

class Canvas {
 public:
  Canvas(int32 width, int32 height);

  int32 width() const { return fWidth; }
  int32 height() const { return fHeight; }
  pixel_t* pixels() { return fPixels.data(); }
  const pixel_t* pixels() const { return fPixels.data(); }
  pixel_t* row(int32 y) { return fPixels.data() + static_cast<size_t>(y) * fWidth; }
  const pixel_t* row(int32 y) const { return fPixels.data() + static_cast<size_t>(y) * fWidth; }
  pixel_t at(int32 x, int32 y) const { return row(y)[x]; }

  void Fill(pixel_t p);
  // Edges inclusive, each rounded to its pixel; nothing when right < left
  // or bottom < top. StrokeRect is the one-pixel outline of that area.
  void FillRect(BRect r, pixel_t p);
  void StrokeRect(BRect r, pixel_t p);
  // Both end pixels, one pixel wide (8-connected), no gaps. Along the major
  // axis (x when |dx| >= |dy|) step i sets minor coordinate
  // m0 + floor(i * dm / n + 1/2): the exact value rounded, an exact half
  // going to the larger coordinate. That depends only on the exact point,
  // so a line and its reverse set the same pixels.
  //
  // A single pixel and two neighbouring pixels on the canvas (the hot
  // cases: point plots, one-step line arrays) are drawn inline; everything
  // else goes the long way.
  void StrokeLine(BPoint a, BPoint b, pixel_t p) {
    int64 at0, at1;
    if (NearPair(a, b, &at0, &at1)) {
      pixel_t* const px = fPixels.data();
      px[at0] = p;
      px[at1] = p;
      return;
    }
    StrokeLineSlow(a, b, p);
  }
  // Pixels whose centres lie inside the polygon (even-odd rule) or on its
  // boundary, edge crossings computed in double. One point is a pixel, two
  // the pixel centres on the segment.
  void FillPolygon(const BPoint* points, int32 count, pixel_t p);
  // The edges as StrokeLine lines; closed adds last to first.
  void StrokePolygon(const BPoint* points, int32 count, bool closed, pixel_t p);
  // The ellipse inscribed in the cells of the inclusive rectangle: with its
  // edges rounded to pixels l, t, r, b, the pixels whose centres lie in the
  // ellipse of centre ((l + r) / 2, (t + b) / 2) and radii (r - l + 1) / 2,
  // (b - t + 1) / 2, decided in exact integer arithmetic.
  void FillEllipse(BRect r, pixel_t p);
  // Pie slice of the ellipse with radii |rx|, |ry| around the centre pixel
  // of c: pixels whose centres lie in the ellipse and whose direction from
  // the centre, atan2(-(y - cy), x - cx) in degrees (counter-clockwise on
  // screen from the positive x axis), lies from start over span, both
  // boundary rays included; a negative span turns clockwise, |span| >= 360
  // is the whole ellipse, and the centre pixel belongs to every slice.
  // Slices that share a boundary angle leave no gap between them.
  void FillArc(BPoint c, float rx, float ry, float startDegrees, float spanDegrees, pixel_t p);
  // Block move within the canvas, overlap-safe (the source is read whole
  // before the destination is written). Rectangles round to pixels; source
  // pixels off the canvas are not read and leave their destination pixels
  // alone; destination pixels off the canvas are dropped. When the sizes
  // differ the copy is scaled: each destination pixel takes the source pixel
  // under its centre.
  void CopyBits(BRect src, BRect dst);
  // Draws part of another raster scaled into dst as CopyBits scales; only
  // pixels of the raster are read. srcStride counts pixels from one row to
  // the next. Drawn opaque.
  void DrawPixels(const pixel_t* srcPixels, int32 srcWidth, int32 srcHeight, int32 srcStride,
                  BRect src, BRect dst);

 private:
  // True when a and b name the same or neighbouring pixels, both on the
  // canvas; then *at0 and *at1 are their offsets. A coordinate v names
  // pixel floor(v + 0.5); with d = v + 2^20 + 0.5 (exact wherever it
  // decides the result) the pixel is trunc(d) - 2^20, on the canvas when d
  // lies in [2^20, 2^20 + size). The test leaves out d exactly at 2^20 and
  // NaN; those take the long way, which gets them right.
  bool NearPair(BPoint a, BPoint b, int64* at0, int64* at1) const {
    // The limits are read from members of other types than the pixels, so
    // that a loop of calls need not read them again after every store.
    constexpr double kBias = 1048576.0;
    constexpr int64 kOrigin = 1048576;
    const double dx0 = static_cast<double>(a.x) + (kBias + 0.5), dy0 = static_cast<double>(a.y) + (kBias + 0.5);
    if (!(__builtin_fabs(dx0 - fNearMidX) < fNearHalfX && __builtin_fabs(dy0 - fNearMidY) < fNearHalfY)) return false;
    const int64 x0 = static_cast<int64>(dx0), y0 = static_cast<int64>(dy0);
    *at0 = (y0 - kOrigin) * fStride + (x0 - kOrigin);
    if (a == b) {  // a single pixel: half the work
      *at1 = *at0;
      return true;
    }
    const double dx1 = static_cast<double>(b.x) + (kBias + 0.5), dy1 = static_cast<double>(b.y) + (kBias + 0.5);
    if (!(__builtin_fabs(dx1 - fNearMidX) < fNearHalfX && __builtin_fabs(dy1 - fNearMidY) < fNearHalfY)) return false;
    const int64 x1 = static_cast<int64>(dx1), y1 = static_cast<int64>(dy1);
    if (static_cast<uint64>(x1 - x0 + 1) > 2 || static_cast<uint64>(y1 - y0 + 1) > 2) return false;
    *at1 = (y1 - kOrigin) * fStride + (x1 - kOrigin);
    return true;
  }
  void StrokeLineSlow(BPoint a, BPoint b, pixel_t p);

  int32 fWidth;
  int32 fHeight;
  int64 fStride;  // fWidth again, for NearPair
  double fNearHalfX, fNearHalfY, fNearMidX, fNearMidY;  // NearPair's window
  std::vector<pixel_t> fPixels;
  std::vector<pixel_t> fScratch;  // for scaled copies; reused, grows only
  std::vector<int32> fColumns;    // source column of each destination column; reused
  std::vector<double> fCrossings; // edge crossings of one polygon row; reused
};

}  // namespace umbra
