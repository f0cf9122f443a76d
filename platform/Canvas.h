// The raster a view draws into: 32-bit pixels (pixel_t), no antialiasing.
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
//
// Changes: every write records where it may have landed, so that a display
// can show just that without comparing pictures. Two records, each cheap
// for its kind of write: a mark for each run of 64 pixels of the row-major
// pixel array (a "segment"), which a pixel store sets for its own segment
// with one shift and one store beside it, and a filled row for the
// segments its run spans; and a mark for each tile of 64 columns by 8 rows,
// which a rectangle, a shape or a copy sets for the tiles of its clipped
// bounding box (a few stores, where marking its rows would cost as much as
// filling them). Marks are a superset of the pixels written, never a
// subset: writing is the only way pixels change, and each way in marks
// before it returns.
// A long vertical line is the exception to the segments: it is recorded as
// its own column of pixels (up to 64 of them between two ClearChanges),
// since a wipe by one-pixel columns marking the segment of every row it
// crosses would show 64 times what it changed.
// A write whose box covers at least three quarters of the canvas marks it
// whole instead, in O(1): showing the rest costs at most a third more, and
// marking row by row would cost more than that saves.
// A fill of the whole canvas in one colour (a module clearing its view
// every frame) is the exception: when the canvas was last filled whole in
// that same colour (at most 64 ClearChanges ago), only what was written
// since can differ from it, and
// the marks kept since that fill are what this one changes and all it
// writes. So clearing a view with a few points on it costs those points,
// on the canvas and on the display, not the screen.
#pragma once

#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "CanvasStorage.h"
#include "GraphicsDefs.h"
#include "Point.h"
#include "Rect.h"
#include "SupportDefs.h"

namespace umbra {

// A rectangle of whole pixels, as a display sends them.
struct PixelBox {
  int32 left = 0, top = 0, width = 0, height = 0;
};

// A pixel as stored: the number 0xAARRGGBB, alpha in the top byte, then
// red, green, blue. In memory that is the bytes blue, green, red, alpha on a
// little-endian machine: the order of 24- and 32-bit X visuals, wl_shm's
// XRGB8888 and ARGB8888, cairo's, pixman's and SDL's ARGB8888, so that a
// display takes the canvas's pixels as they are.
using pixel_t = uint32;

// Where each channel sits in a pixel read as a number.
constexpr int kPixelAlphaShift = 24;
constexpr int kPixelRedShift = 16;
constexpr int kPixelGreenShift = 8;
constexpr int kPixelBlueShift = 0;
constexpr pixel_t kPixelAlphaMask = 0xffu << kPixelAlphaShift;

// Packs a colour as an opaque pixel (the alpha of drawing colours is ignored).
constexpr pixel_t pack_opaque(rgb_color c) {
  return kPixelAlphaMask | pixel_t{c.red} << kPixelRedShift | pixel_t{c.green} << kPixelGreenShift |
         pixel_t{c.blue} << kPixelBlueShift;
}

constexpr rgb_color unpack(pixel_t p) {
  return rgb_color{static_cast<uint8>(p >> kPixelRedShift), static_cast<uint8>(p >> kPixelGreenShift),
                   static_cast<uint8>(p >> kPixelBlueShift), static_cast<uint8>(p >> kPixelAlphaShift)};
}

// The pixel column or row floor(v + 0.5) that a coordinate names, as an
// unsigned number: that pixel when it lies in [0, 2^31 - 2^20), and 2^31 -
// 2^20 or more for every other v, NaN and infinities included. One unsigned
// comparison with a side (at most 16384) tells whether the pixel is on the
// canvas.
//
// d = v + 2^20 + 1/2 is exact in double wherever it decides the result (a
// float that is not a half-integer is never within 2^-33 of one), and for
// d >= 0 truncation is floor. The hardware conversion gives 0x80000000 for
// NaN and everything beyond the int32 range; the other d < 0 give integers
// <= 0; with the bias taken off, all of them land at 2^31 - 2^20 or above.
inline uint32 pixel_index(float v) {
  constexpr uint32 kBias = 1u << 20;
  const double d = static_cast<double>(v) + (static_cast<double>(kBias) + 0.5);
#if defined(__SSE2__)
  const int32 t = _mm_cvttsd_si32(_mm_set_sd(d));
#else
  const int32 t = d >= 0.0 && d < 2147483648.0 ? static_cast<int32>(d) : INT32_MIN;
#endif
  return static_cast<uint32>(t) - kBias;
}

// pixel_index of both coordinates of a point, the column in the low half.
inline uint64 pixel_index_pair(BPoint p) {
#if defined(__SSE2__) && defined(__x86_64__)
  // Both at once: the same conversions, two lanes wide.
  constexpr int32 kBias = 1 << 20;
  static_assert(sizeof(BPoint) == sizeof(double));
  double both;
  __builtin_memcpy(&both, &p, sizeof both);
  const __m128 f = _mm_castpd_ps(_mm_set_sd(both));
  const __m128d d = _mm_add_pd(_mm_cvtps_pd(f), _mm_set1_pd(static_cast<double>(kBias) + 0.5));
  const __m128i t = _mm_sub_epi32(_mm_cvttpd_epi32(d), _mm_set1_epi32(kBias));
  return static_cast<uint64>(_mm_cvtsi128_si64(t));
#else
  return pixel_index(p.x) | static_cast<uint64>(pixel_index(p.y)) << 32;
#endif
}

class Canvas {
 public:
  // Pixels of its own, all black.
  Canvas(int32 width, int32 height);
  // Drawn in `storage` (when not null: else as above), memory given for it (a display's, which the
  // display reads where it is): width x height pixels, rows one after
  // another, `width` pixels each, width and height in 0 .. 16384. Made
  // black, as any canvas. The memory stays the giver's and must outlive
  // the canvas; a copy of the canvas has pixels of its own.
  Canvas(int32 width, int32 height, pixel_t* storage);
  // Whether the pixels are in memory given to the canvas.
  bool GivenStorage() const { return fPixels.given(); }
  // The pixels are from now on in `storage`, given memory as above that
  // the caller has made the same as them, pixel for pixel (a display
  // moving a picture between its buffers): nothing is copied, the record
  // of changes stays as it was.
  void MoveStorage(pixel_t* storage) { fPixels.Move(storage); }

  int32 width() const { return fWidth; }
  int32 height() const { return fHeight; }
  // Reading: the pixels row by row, `width` to a row; marks nothing.
  const pixel_t* pixels() const { return fPixels.data(); }
  const pixel_t* row(int32 y) const { return fPixels.data() + static_cast<size_t>(y) * fWidth; }
  // Writing by hand marks what it reaches: WritablePixels the whole canvas,
  // WritableRow the row. The pointer may be written until the next
  // ClearChanges only.
  pixel_t* WritablePixels() {
    fWhollyChanged = true;
    fPlain = false;
    return fPixels.data();
  }
  pixel_t* WritableRow(int32 y) {
    MarkRun(static_cast<int64>(y) * fWidth, fWidth);
    return RowStart(y);
  }
  pixel_t at(int32 x, int32 y) const { return row(y)[x]; }

  // What changed since the last ClearChanges (a new canvas has changed
  // whole). WhollyChanged: everything may have. ChangedBoxes: boxes that
  // together cover every mark, tiles of 64 columns by 8 rows joined along
  // rows and then down, and each recorded column as a box one pixel wide,
  // in order of their tops; at most
  // `limit` of them (past that, coarser ones: one per band of rows, then a
  // single box). Empty when nothing changed; the whole canvas when it did.
  bool WhollyChanged() const { return fWhollyChanged; }
  void ChangedBoxes(std::vector<PixelBox>* boxes, size_t limit) const;
  // The marked parts of each row of `within` (clipped to the canvas) at the
  // marks' own grain, and the pixels of the recorded columns, runs of a row
  // one pixel high, row by row, left to right: what a copy of a box needs
  // to read. A box covers whole tiles; a
  // few scattered pixels in it need a run of 64 each.
  void ChangedRows(const PixelBox& within, std::vector<PixelBox>* runs) const;
  void ClearChanges();

  void Fill(pixel_t p);
  // Edges inclusive, each rounded to its pixel; nothing when right < left
  // or bottom < top. StrokeRect is the one-pixel outline of that area.
  //
  // Small rectangles wholly on the canvas (pieces, tiles) are filled inline.
  void FillRect(BRect r, pixel_t p) {
    const uint64 l = pixel_index(r.left), t = pixel_index(r.top);
    const uint64 rr = pixel_index(r.right), b = pixel_index(r.bottom);
    if (r.left <= r.right && r.top <= r.bottom && l <= rr && t <= b && rr < fColumns64 && b < fRows64 &&
        rr - l < 16) [[likely]] {
      const uint64 n = rr - l + 1;
      pixel_t* row = fPixels.data() + t * fColumns64 + l;
      for (uint64 y = t; y <= b; ++y, row += fColumns64)
        for (uint64 i = 0; i < n; ++i) row[i] = p;
      // At most 16 columns: the tiles of its two ends are all it spans.
      uint16* const tiles = fTiles.data();
      for (uint64 at = (t >> kTileRowShift) * fTileColumns64, end = (b >> kTileRowShift) * fTileColumns64;
           at <= end; at += fTileColumns64) {
        tiles[at + (l >> kTileColumnShift)] = 1;
        tiles[at + (rr >> kTileColumnShift)] = 1;
      }
      return;
    }
    FillRectSlow(r, p);
  }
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
    const uint64 pa = pixel_index_pair(a), pb = pixel_index_pair(b);
    const uint64 x0 = static_cast<uint32>(pa), y0 = pa >> 32;
    const uint64 x1 = static_cast<uint32>(pb), y1 = pb >> 32;
    // Both ends on the canvas and at most one pixel apart on each axis (a
    // point to itself folds to half the test where the caller passes one
    // point).
    if (x0 < fColumns64 && y0 < fRows64 && x1 < fColumns64 && y1 < fRows64 && x1 - x0 + 1 <= 2 &&
        y1 - y0 + 1 <= 2) [[likely]] {
      pixel_t* const px = fPixels.data();
      const uint64 o0 = y0 * fColumns64 + x0, o1 = y1 * fColumns64 + x1;
      px[o0] = p;
      px[o1] = p;
      uint16* const marks = fMarks.data();
      marks[o0 >> kSegmentShift] = 1;
      marks[o1 >> kSegmentShift] = 1;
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
  // A segment is 2^kSegmentShift pixels of the pixel array; a tile
  // 2^kTileColumnShift columns by 2^kTileRowShift rows.
  static constexpr int kSegmentShift = 6;
  static constexpr int kTileColumnShift = 6;
  static constexpr int kTileRowShift = 3;

  pixel_t* RowStart(int64 y) { return fPixels.data() + y * fWidth; }
  // Marks pixels offset .. offset + n - 1 of the array (n > 0).
  void MarkRun(int64 offset, int64 n) {
    if (n <= 0) return;
    uint16* const marks = fMarks.data();
    const int64 first = offset >> kSegmentShift, last = (offset + n - 1) >> kSegmentShift;
    for (int64 s = first; s <= last; ++s) marks[s] = 1;
  }
  // Marks the tiles of the box l..r x t..b, already clipped to the canvas;
  // the whole canvas when the box covers three quarters of it.
  void MarkBox(int64 l, int64 t, int64 r, int64 b);
  // Marks a write of p to every pixel (it covers the canvas). With `fill`,
  // fills the pixels too where the canvas is plain in p already, just
  // those written since (true); otherwise the caller fills (false).
  bool MarkPlainFill(pixel_t p, bool fill);
  // Fills what the marks and fSince* cover.
  void FillSince(pixel_t p);
  // Marks the segments the recorded columns cross in `marks` and forgets
  // them: where the records are kept across presentations, only marks go.
  void SpillThinColumns(std::vector<uint16>& marks);
  // Fills and marks the part of the box l..r x t..b on the canvas.
  void FillBox(int64 l, int64 t, int64 r, int64 b, pixel_t p);
  void StrokeLineSlow(BPoint a, BPoint b, pixel_t p);
  void FillRectSlow(BRect r, pixel_t p);
  void FillWholePolygon(const BPoint* points, int32 count, int64 rowFirst, int64 rowLast, pixel_t p);

  int32 fWidth;
  int32 fHeight;
  // fWidth and fHeight again for the inline parts of StrokeLine and
  // FillRect: of another type than the pixels, so that a loop of calls need
  // not read them again after every pixel it stores.
  uint64 fColumns64;
  uint64 fRows64;
  CanvasStorage fPixels;
  // One mark a segment, and one to spare. Not bytes: a byte store may alias
  // anything, and the inline writers would have to load every member again
  // after each one.
  std::vector<uint16> fMarks;
  std::vector<uint16> fTiles;  // one mark a tile, row by row of tiles
  uint64 fTileColumns64;      // tiles across
  // Vertical lines of at least kThinColumnRows pixels, each as itself,
  // rows top to bottom inclusive, at most kMaxThinColumns; past that they
  // mark segments as other lines do.
  struct ThinColumn {
    int32 x, top, bottom;
  };
  static constexpr size_t kMaxThinColumns = 64;
  static constexpr int64 kThinColumnRows = 64;
  std::vector<ThinColumn> fThinColumns;
  bool fWhollyChanged = true;
  // Plain: every pixel was fPlainColour when it was last filled whole, and
  // only the marks and fSince* record where it was written since. Another
  // fill of that colour then changes just those places, recorded as
  // pending (fPending*) until the next ClearChanges. A new canvas is plain
  // black.
  bool fPlain = true;
  pixel_t fPlainColour = pack_opaque(rgb_color{0, 0, 0, 255});
  // ClearChanges since the last whole fill; past kPlainPatience the canvas
  // stops being plain.
  static constexpr int32 kPlainPatience = 64;
  int32 fClearsSincePlain = 0;
  bool fHavePending = false;
  std::vector<uint16> fSinceMarks, fSinceTiles;
  std::vector<uint16> fPendingMarks, fPendingTiles;
  mutable std::vector<uint16> fMergedTiles;  // ChangedBoxes' view of both records of tiles; reused
  std::vector<pixel_t> fScratch;  // for scaled copies; reused, grows only
  std::vector<int32> fColumns;    // source column of each destination column; reused
  std::vector<double> fCrossings; // edge crossings of one polygon row; reused
  std::vector<double> fEdges;     // a polygon's edges, six numbers each; reused
  std::vector<int64> fWholeEdges; // the same for whole-number corners; reused
  std::vector<int64> fKeys;       // their crossings of one row; reused
};

}  // namespace umbra
