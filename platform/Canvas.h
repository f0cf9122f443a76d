// The raster a view draws into: 32-bit pixels, no antialiasing.
//
// Pixel (x, y) is the unit cell centred on the integer point (x, y); a float
// coordinate v names the pixel floor(v + 0.5). Every operation clips to the
// canvas and allocates nothing.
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
  // Edges inclusive.
  void FillRect(BRect r, pixel_t p);
  void StrokeRect(BRect r, pixel_t p);
  // Both end pixels, one pixel wide, no gaps.
  void StrokeLine(BPoint a, BPoint b, pixel_t p);
  // Pixels whose centres lie inside the polygon or on its boundary.
  void FillPolygon(const BPoint* points, int32 count, pixel_t p);
  void StrokePolygon(const BPoint* points, int32 count, bool closed, pixel_t p);
  // The ellipse inscribed in the inclusive rectangle.
  void FillEllipse(BRect r, pixel_t p);
  // Pie slice of the ellipse centred on c with radii rx, ry; degrees,
  // counter-clockwise on screen from the positive x axis; a negative span
  // turns clockwise.
  void FillArc(BPoint c, float rx, float ry, float startDegrees, float spanDegrees, pixel_t p);
  // Block move within the canvas, overlap-safe, scaled when the sizes differ.
  void CopyBits(BRect src, BRect dst);
  // Draws part of another raster scaled into dst (nearest pixel).
  void DrawPixels(const pixel_t* srcPixels, int32 srcWidth, int32 srcHeight, int32 srcStride,
                  BRect src, BRect dst);

 private:
  int32 fWidth;
  int32 fHeight;
  std::vector<pixel_t> fPixels;
  std::vector<pixel_t> fScratch;  // for scaled copies; reused, grows only
};

}  // namespace umbra
