// A cairo image surface the size of a canvas, set up to draw what the canvas
// draws: no antialiasing, colours copied rather than blended, one-pixel
// lines with square ends, the even-odd rule. The peer the canvas is measured
// against.
//
// Cairo's pixel (x, y) is the cell [x, x + 1] x [y, y + 1], the canvas's the
// cell centred on (x, y); a canvas coordinate v is cairo's v + 0.5.
#pragma once

#include <cairo.h>

#include <cstring>

#include "Canvas.h"

namespace umbra::bench {

class CairoTarget {
 public:
  CairoTarget(int32 width, int32 height)
      : fSurface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)), fCr(cairo_create(fSurface)) {
    cairo_set_antialias(fCr, CAIRO_ANTIALIAS_NONE);
    cairo_set_operator(fCr, CAIRO_OPERATOR_SOURCE);
    cairo_set_line_width(fCr, 1.0);
    cairo_set_line_cap(fCr, CAIRO_LINE_CAP_SQUARE);
    cairo_set_fill_rule(fCr, CAIRO_FILL_RULE_EVEN_ODD);
    Clear();
  }
  ~CairoTarget() {
    cairo_destroy(fCr);
    cairo_surface_destroy(fSurface);
  }
  CairoTarget(const CairoTarget&) = delete;
  CairoTarget& operator=(const CairoTarget&) = delete;

  cairo_t* cr() { return fCr; }
  cairo_surface_t* surface() { return fSurface; }
  int32 width() const { return cairo_image_surface_get_width(fSurface); }
  int32 height() const { return cairo_image_surface_get_height(fSurface); }

  static void SetColour(cairo_t* cr, rgb_color c) {
    cairo_set_source_rgb(cr, c.red / 255.0, c.green / 255.0, c.blue / 255.0);
  }

  // Opaque black, as a new canvas starts.
  void Clear() {
    cairo_surface_flush(fSurface);
    for (int32 y = 0; y < height(); ++y) {
      uint32* row = Row(y);
      for (int32 x = 0; x < width(); ++x) row[x] = 0xff000000u;
    }
    cairo_surface_mark_dirty(fSurface);
  }

  // Copies a canvas picture in.
  void Load(const Canvas& canvas) {
    cairo_surface_flush(fSurface);
    for (int32 y = 0; y < height(); ++y) {
      uint32* row = Row(y);
      for (int32 x = 0; x < width(); ++x) row[x] = FromCanvas(canvas.at(x, y));
    }
    cairo_surface_mark_dirty(fSurface);
  }

  // Pixels that differ from the canvas's.
  int64 CountDifferences(const Canvas& canvas) {
    cairo_surface_flush(fSurface);
    int64 n = 0;
    for (int32 y = 0; y < height(); ++y) {
      const uint32* row = Row(y);
      for (int32 x = 0; x < width(); ++x) n += row[x] != FromCanvas(canvas.at(x, y));
    }
    return n;
  }

  // A canvas pixel (bytes red, green, blue, alpha) as cairo's 0xAARRGGBB.
  static uint32 FromCanvas(pixel_t p) {
    const rgb_color c = unpack(p);
    return static_cast<uint32>(c.alpha) << 24 | static_cast<uint32>(c.red) << 16 |
           static_cast<uint32>(c.green) << 8 | c.blue;
  }

 private:
  uint32* Row(int32 y) {
    return reinterpret_cast<uint32*>(cairo_image_surface_get_data(fSurface) +
                                     static_cast<size_t>(y) * cairo_image_surface_get_stride(fSurface));
  }

  cairo_surface_t* fSurface;
  cairo_t* fCr;
};

}  // namespace umbra::bench
