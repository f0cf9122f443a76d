// The canvas's primitive streams, the ones the modules and the erasers
// really issue, on a full-HD view. Each stream runs three (or four) ways in
// the same run:
//
//   <stream>/ours    through BView onto the canvas, as a module draws;
//   <stream>/cairo   the same pixels through cairo on an image surface;
//   <stream>/limit   the machine's limit: a plain loop storing the same
//                    pixels from the same input, or the C library's fill
//                    (memset, wmemset) or memmove of the same bytes;
//   <stream>/stores  (pixel streams) the stores alone, the pixel offsets
//                    worked out beforehand.
//
// items_per_second counts pixels written. With --table=FILE the program
// also writes the medians as a Markdown table (see docs/performance.md).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Bitmap.h"
#include "Canvas.h"
#include "Stage.h"
#include "View.h"
#include "cairo_target.h"
#include "median_table.h"

namespace {

using umbra::Canvas;
using umbra::pixel_t;
using umbra::bench::CairoTarget;

// The offsets from at() take the raster to be kWidth pixels wide with no padding, so every stage,
// canvas and cairo target below is made with these two sizes. The worked sizes in the stream
// descriptions, such as 1919 x 1079, are plain text and do not follow a change here.
constexpr int32 kWidth = 1920;
constexpr int32 kHeight = 1080;
// A colour whose four bytes differ, as most colours' do (white's do not).
const rgb_color kHigh{200, 100, 50, 255};
// Computed from kHigh when the program starts, so it has to stay below kHigh: namespace-scope
// variables of one file are initialised in the order they are defined.
const pixel_t kHighPixel = umbra::pack_opaque(kHigh);
const rgb_color kOther{30, 160, 90, 255};

// Row-major offset into the raster, at(3, 2) being 2 * 1920 + 3 = 3843. Nothing is checked: x =
// 1920 in row 0 gives 1920, the first pixel of row 1, so callers must keep their coordinates on
// the view.
size_t at(int64 x, int64 y) { return static_cast<size_t>(y) * kWidth + static_cast<size_t>(x); }

// The limit's conversion of a coordinate: floor(v + 0.5) for v >= 0.
int32 plain_pixel(float v) { return static_cast<int32>(v + 0.5f); }

// Fastest store of n copies of c: the C library's fill for long runs
// (wmemset: a wide character is 32 bits here; memset is no faster, and on
// runs of a kilobyte slower), a plain loop for short ones.
void limit_run(pixel_t* p, int64 n, pixel_t c) {
  // wmemset counts wide characters, not bytes, and the cast below treats each pixel as one. Where
  // wchar_t had 16 bits the fill would cover half the run with half the colour, so such a platform
  // is refused at compile time.
  static_assert(sizeof(wchar_t) == sizeof(pixel_t));
  // 256 pixels are 1024 bytes, the length from which the library call is used.
  // RectStream::LimitKind repeats this number to name the method in the table, so the two must
  // change together. A length of 0 falls to the loop and stores nothing.
  if (n >= 256)
    std::wmemset(reinterpret_cast<wchar_t*>(p), static_cast<wchar_t>(c), static_cast<size_t>(n));
  else
    for (int64 i = 0; i < n; ++i) p[i] = c;
}

// A textbook Bresenham between two pixels, no clipping: the plain loop for
// lines (its half-way choices differ from the canvas's, its pixel count not).
void bresenham(pixel_t* px, int32 x0, int32 y0, int32 x1, int32 y1, pixel_t c) {
  // dy is kept negative so that one error term serves both axes and all directions. From (0, 0) to
  // (3, 1), dx = 3, dy = -1 and err starts at 2; the pixels are (0, 0), (1, 0), (2, 1), (3, 1),
  // which is the longer distance plus one, as line_pixels counts.
  const int32 dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  const int32 sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  int32 err = dx + dy;
  for (;;) {
    px[at(x0, y0)] = c;
    // Tested after the store, so both ends are written and a line from a pixel to itself writes
    // that one pixel.
    if (x0 == x1 && y0 == y1) break;
    // Taken before err changes, so that both tests below judge the same position. When both hold,
    // x and y move together and the step is diagonal; using the updated err in the second test
    // would bend the line.
    const int32 e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y0 += sy;
    }
  }
}

// Counts on rounded ends, because that is where bresenham starts and stops: x from 0.4 to 3.6 runs
// from pixel 0 to pixel 4, five pixels if y moves less. Equal ends give 1.
int64 line_pixels(BPoint a, BPoint b) {
  return std::max(std::abs(plain_pixel(b.x) - plain_pixel(a.x)), std::abs(plain_pixel(b.y) - plain_pixel(a.y))) + 1;
}

// The added half moves a canvas coordinate to the middle of cairo's cell. cairo_stroke also clears
// the path, so each call draws its own line and nothing is carried over to the next.
void cairo_line(cairo_t* cr, BPoint a, BPoint b) {
  cairo_move_to(cr, a.x + 0.5, a.y + 0.5);
  cairo_line_to(cr, b.x + 0.5, b.y + 0.5);
  cairo_stroke(cr);
}

// A colour ramp of 64 entries, as the modules' maps are.
std::vector<rgb_color> ramp() {
  // The size 64 keeps every channel within a byte: the last entry, i = 63, is 252, 3, 254.
  // FringeStream::Index masks with 63 and tendril_arrays takes random() % 64, so both depend on
  // this length too.
  std::vector<rgb_color> colours(64);
  for (int32 i = 0; i < 64; ++i)
    colours[static_cast<size_t>(i)] = rgb_color{static_cast<uint8>(4 * i), static_cast<uint8>(255 - 4 * i),
                                                static_cast<uint8>(128 + 2 * i), 255};
  return colours;
}

// --- the streams -------------------------------------------------------------

class Stream {
 public:
  // A derived constructor prepares all the input and sets fPixels, so that the timed passes only
  // replay it. The name becomes the front part of the benchmark names and the key for finding the
  // medians again, so it must be unique among the streams.
  Stream(std::string name, std::string what) : fName(std::move(name)), fWhat(std::move(what)) {}
  // The streams are owned and destroyed through pointers to this base, and BitmapStream has cairo
  // objects to release, which needs the virtual call.
  virtual ~Stream() = default;

  const std::string& name() const { return fName; }
  const std::string& what() const { return fWhat; }
  int64 pixels() const { return fPixels; }

  // The picture the stream starts on (default: black, as a canvas starts).
  virtual bool HasPicture() const { return false; }
  // Called once before the timed loop, not before each pass. Every later pass therefore works on
  // what the pass before it left, which for CopyStream means blocks that have already moved.
  virtual void Picture(Canvas&) {}
  // One pass each way; the view's high colour and cairo's source are kHigh.
  virtual void Ours(BView& view) = 0;
  // The source colour is set once for all passes. An override that needs another source either
  // puts kHigh back before it returns, as RectStream does, or sets its source before each thing it
  // draws, as the line, copy and bitmap streams do.
  virtual void Cairo(CairoTarget& target) = 0;
  // px is the raw raster of kWidth x kHeight pixels. There is no clipping on this path, so a
  // stream's input must already lie on the view or be clipped in its constructor, as CopyStream
  // does.
  virtual void Limit(pixel_t* px) = 0;
  virtual const char* LimitKind() const { return "plain loop"; }
  // Returning true makes main register a /stores benchmark and gives the stream a row in the
  // second table. Stores must then be overridden too, since the default does nothing and would
  // time an empty pass.
  virtual bool HasStores() const { return false; }
  virtual void Stores(pixel_t*) {}

 protected:
  int64 fPixels = 0;  // written by one pass, overdraw counted

 private:
  std::string fName;
  std::string fWhat;
};

// Single-pixel StrokeLine calls: fizzle, XDrawPoints above 255 points,
// Turnworm's cells.
class PointStream : public Stream {
 public:
  PointStream(std::string name, std::string what, std::vector<BPoint> points)
      : Stream(std::move(name), std::move(what)), fPoints(std::move(points)) {
    // Reads fPoints and not the parameter, which has been moved from. The largest offset on the
    // view is 1079 * 1920 + 1919 = 2073599, so 32 bits are enough and the list takes half the
    // memory of size_t offsets.
    for (const BPoint& p : fPoints) fOffsets.push_back(static_cast<uint32>(at(plain_pixel(p.x), plain_pixel(p.y))));
    fPixels = static_cast<int64>(fPoints.size());
  }
  void Ours(BView& view) override {
    // A line whose two ends are equal covers one pixel, so this costs a whole StrokeLine call per
    // pixel; the call overhead is what the stream measures.
    for (const BPoint& p : fPoints) view.StrokeLine(p, p, B_SOLID_HIGH);
  }
  void Cairo(CairoTarget& t) override {
    cairo_t* cr = t.cr();
    for (const BPoint& p : fPoints) {
      // floor(v + 0.5) is the canvas's pixel number, and in cairo that number is the left or top
      // edge of the same cell. For 7.6 it gives 8, the cell from 8 to 9. Filling after each
      // rectangle keeps one drawing call per point, as on our side.
      cairo_rectangle(cr, std::floor(p.x + 0.5), std::floor(p.y + 0.5), 1, 1);
      cairo_fill(cr);
    }
  }
  void Limit(pixel_t* px) override {
    for (const BPoint& p : fPoints) px[at(plain_pixel(p.x), plain_pixel(p.y))] = kHighPixel;
  }
  bool HasStores() const override { return true; }
  void Stores(pixel_t* px) override {
    // The same pixels in the same order as Limit, repeats included. The difference between the two
    // times is therefore the cost of turning coordinates into offsets.
    for (uint32 o : fOffsets) px[o] = kHighPixel;
  }

 private:
  std::vector<BPoint> fPoints;
  std::vector<uint32> fOffsets;
};

std::vector<BPoint> random_points(size_t n, int32 w, int32 h, unsigned seed) {
  // A fixed seed makes the points the same in each run of the program, so that timings can be
  // compared. The modulo keeps them in 0 .. w - 1 and 0 .. h - 1, which the unclipped paths rely
  // on.
  srandom(seed);
  std::vector<BPoint> points;
  for (size_t i = 0; i < n; ++i) points.emplace_back(random() % w, random() % h);
  return points;
}

// Turnworm-like: a walk two pixels a step, turning at random, wrapping round.
std::vector<BPoint> worm_points(size_t n) {
  srandom(7);
  std::vector<BPoint> points;
  int32 x = kWidth / 2, y = kHeight / 2, heading = 0;
  for (size_t i = 0; i < n; ++i) {
    // One step in eight turns on average. The amount added is 1, 2 or 3 quarter turns, never 0 or
    // 4, so a turn always changes the heading, sometimes to straight back.
    if (random() % 8 == 0) heading = (heading + 1 + static_cast<int32>(random() % 3)) % 4;
    static const int32 kDx[4] = {2, 0, -2, 0}, kDy[4] = {0, 2, 0, -2};
    // The width is added before the modulo because % keeps the sign of a negative number: from x =
    // 0 heading left, (0 - 2 + 1920) % 1920 is 1918. The start, the step and both sizes are even,
    // so the walk only visits even columns and rows.
    x = (x + kDx[heading] + kWidth) % kWidth;
    y = (y + kDy[heading] + kHeight) % kHeight;
    points.emplace_back(x, y);
  }
  return points;
}

// Fringe's picture: a two-pixel diagonal AddLine per pixel, a line array per
// row, each line its own colour.
class FringeStream : public Stream {
 public:
  FringeStream()
      : Stream("fringe_lines", "Fringe: 1919 x 1079 two-pixel diagonal AddLine, a line array a row"),
        fColours(ramp()) {
    for (const rgb_color& c : fColours) fPixelColours.push_back(umbra::pack_opaque(c));
    // Each line covers (x, y) and (x + 1, y + 1), which makes 2 * 1919 * 1079 = 4141202 stores.
    // The loops stop one short of the last column and row so that the far end of the last line is
    // still on the view.
    fPixels = 2 * static_cast<int64>(kWidth - 1) * (kHeight - 1);
  }
  // The squared distance from the corner moves to the next colour every 64 units and wraps after
  // 64 colours: (10, 20) gives 500 >> 6 = 7. The largest sum, 1918 squared plus 1078 squared, is
  // 4840808 and fits in an int32.
  static size_t Index(int32 x, int32 y) { return static_cast<size_t>(((x * x + y * y) >> 6) & 63); }
  void Ours(BView& view) override {
    for (int32 y = 0; y < kHeight - 1; ++y) {
      // The count given here is the number of AddLine calls that follow before EndLineArray; a
      // change to the inner loop's range has to be made here as well.
      view.BeginLineArray(kWidth - 1);
      const float fy = static_cast<float>(y);
      for (int32 x = 0; x < kWidth - 1; ++x) {
        const float fx = static_cast<float>(x);
        view.AddLine(BPoint(fx, fy), BPoint(fx + 1, fy + 1), fColours[Index(x, y)]);
      }
      view.EndLineArray();
    }
  }
  void Cairo(CairoTarget& t) override {
    cairo_t* cr = t.cr();
    for (int32 y = 0; y < kHeight - 1; ++y) {
      const float fy = static_cast<float>(y);
      for (int32 x = 0; x < kWidth - 1; ++x) {
        const float fx = static_cast<float>(x);
        // The colour belongs to the cairo context and not to the path, so it has to be set before
        // every stroke. One stroke for a whole row would give all its lines a single colour.
        CairoTarget::SetColour(cr, fColours[Index(x, y)]);
        cairo_line(cr, BPoint(fx, fy), BPoint(fx + 1, fy + 1));
      }
    }
  }
  void Limit(pixel_t* px) override {
    for (int32 y = 0; y < kHeight - 1; ++y) {
      const float fy = static_cast<float>(y);
      for (int32 x = 0; x < kWidth - 1; ++x) {
        const float fx = static_cast<float>(x);
        // The colour is packed for each line here, since AddLine also receives an rgb_color.
        // Stores takes the packed copy from fPixelColours instead, which leaves that work out.
        const pixel_t c = umbra::pack_opaque(fColours[Index(x, y)]);
        px[at(plain_pixel(fx), plain_pixel(fy))] = c;
        px[at(plain_pixel(fx + 1), plain_pixel(fy + 1))] = c;
      }
    }
  }
  bool HasStores() const override { return true; }
  void Stores(pixel_t* px) override {
    for (int32 y = 0; y < kHeight - 1; ++y) {
      pixel_t* row = px + at(0, y);
      for (int32 x = 0; x < kWidth - 1; ++x) {
        const pixel_t c = fPixelColours[Index(x, y)];
        row[x] = c;
        // One row down and one column right, the far end of the diagonal. The next row's line
        // starting at that pixel overwrites it later, so the order of the loops decides the final
        // picture and must match Ours.
        row[kWidth + x + 1] = c;
      }
    }
  }

 private:
  std::vector<rgb_color> fColours;
  std::vector<pixel_t> fPixelColours;
};

// Line arrays of connected segments, each its own colour: Tendril's curves
// (short segments, float ends), or lines between random pixels.
class LineArrayStream : public Stream {
 public:
  // Both ends may lie between pixels; they are passed unrounded to the canvas and to cairo, and
  // Limit rounds them itself.
  struct Line {
    BPoint a, b;
    rgb_color colour;
  };
  LineArrayStream(std::string name, std::string what, std::vector<std::vector<Line>> arrays)
      : Stream(std::move(name), std::move(what)), fArrays(std::move(arrays)) {
    // Two joined segments share the pixel where they meet, and it is counted for both because both
    // write it.
    for (const auto& array : fArrays)
      for (const Line& l : array) fPixels += line_pixels(l.a, l.b);
  }
  void Ours(BView& view) override {
    for (const auto& array : fArrays) {
      view.BeginLineArray(static_cast<int32>(array.size()));
      for (const Line& l : array) view.AddLine(l.a, l.b, l.colour);
      view.EndLineArray();
    }
  }
  void Cairo(CairoTarget& t) override {
    cairo_t* cr = t.cr();
    for (const auto& array : fArrays)
      for (const Line& l : array) {
        CairoTarget::SetColour(cr, l.colour);
        cairo_line(cr, l.a, l.b);
      }
  }
  void Limit(pixel_t* px) override {
    // bresenham does not clip, so all ends must round to pixels on the view. tendril_arrays
    // ensures this by turning back at the edges.
    for (const auto& array : fArrays)
      for (const Line& l : array)
        bresenham(px, plain_pixel(l.a.x), plain_pixel(l.a.y), plain_pixel(l.b.x), plain_pixel(l.b.y),
                  umbra::pack_opaque(l.colour));
  }

 private:
  std::vector<std::vector<Line>> fArrays;
};

std::vector<std::vector<LineArrayStream::Line>> tendril_arrays() {
  srandom(2);
  const std::vector<rgb_color> colours = ramp();
  std::vector<std::vector<LineArrayStream::Line>> arrays(16);
  for (auto& array : arrays) {
    float x = static_cast<float>(random() % kWidth), y = static_cast<float>(random() % kHeight);
    double angle = 0;
    for (int32 i = 0; i < 3000; ++i) {
      // The heading changes by -0.5 to 0.499 radians a step, so the curve bends gradually. With
      // the length below, 1 to 5.99 pixels, most segments are only a few pixels long and the cost
      // of setting up each line weighs heavily.
      angle += (static_cast<double>(random() % 1000) - 500) / 1000.0;
      const double length = 1 + static_cast<double>(random() % 500) / 100.0;
      float nx = static_cast<float>(x + std::cos(angle) * length), ny = static_cast<float>(y + std::sin(angle) * length);
      // Turned back at the edges, so that every segment is on the view.
      if (nx < 0 || nx > kWidth - 1 || ny < 0 || ny > kHeight - 1) {
        // Half a turn is added and the end is put back on the start. This step then adds a segment
        // of no length, drawn as one pixel, which keeps the array at 3000 entries; the next step
        // heads back inward.
        angle += M_PI;
        nx = x;
        ny = y;
      }
      array.push_back({BPoint(x, y), BPoint(nx, ny), colours[static_cast<size_t>(random() % 64)]});
      x = nx;
      y = ny;
    }
  }
  return arrays;
}

// Lines between random pixels, drawn in the high colour (StrokeLine).
class LongLineStream : public Stream {
 public:
  LongLineStream() : Stream("random_lines", "4096 StrokeLine between random pixels") {
    srandom(3);
    for (int32 i = 0; i < 4096; ++i) {
      // Both ends are whole numbers on the view, so rounding does not move them and bresenham can
      // run without clipping.
      const BPoint a(random() % kWidth, random() % kHeight), b(random() % kWidth, random() % kHeight);
      fLines.push_back({a, b});
      fPixels += line_pixels(a, b);
    }
  }
  void Ours(BView& view) override {
    for (const auto& [a, b] : fLines) view.StrokeLine(a, b, B_SOLID_HIGH);
  }
  void Cairo(CairoTarget& t) override {
    for (const auto& [a, b] : fLines) cairo_line(t.cr(), a, b);
  }
  void Limit(pixel_t* px) override {
    for (const auto& [a, b] : fLines)
      bresenham(px, plain_pixel(a.x), plain_pixel(a.y), plain_pixel(b.x), plain_pixel(b.y), kHighPixel);
  }

 private:
  std::vector<std::pair<BPoint, BPoint>> fLines;
};

// The line erasers: every row, or every column, as one StrokeLine.
class StraightLineStream : public Stream {
 public:
  explicit StraightLineStream(bool horizontal)
      : Stream(horizontal ? "rows" : "columns",
               horizontal ? "1080 full-width horizontal StrokeLine" : "1920 full-height vertical StrokeLine"),
        fHorizontal(horizontal) {
    // Rows and columns cover the same 1920 * 1080 = 2073600 pixels once, so the two streams differ
    // only in the order in which memory is visited.
    fPixels = static_cast<int64>(kWidth) * kHeight;
  }
  void Ours(BView& view) override {
    if (fHorizontal)
      for (int32 y = 0; y < kHeight; ++y) view.StrokeLine(BPoint(0, y), BPoint(kWidth - 1, y), B_SOLID_HIGH);
    else
      for (int32 x = 0; x < kWidth; ++x) view.StrokeLine(BPoint(x, 0), BPoint(x, kHeight - 1), B_SOLID_HIGH);
  }
  void Cairo(CairoTarget& t) override {
    if (fHorizontal)
      for (int32 y = 0; y < kHeight; ++y) cairo_line(t.cr(), BPoint(0, y), BPoint(kWidth - 1, y));
    else
      for (int32 x = 0; x < kWidth; ++x) cairo_line(t.cr(), BPoint(x, 0), BPoint(x, kHeight - 1));
  }
  void Limit(pixel_t* px) override {
    if (fHorizontal) {
      for (int32 y = 0; y < kHeight; ++y) limit_run(px + at(0, y), kWidth, kHighPixel);
    } else {
      for (int32 x = 0; x < kWidth; ++x) {
        // Without it the compiler could exchange the two loops and store row by row. Going down a
        // column, successive stores are 1920 * 4 = 7680 bytes apart, and that stride is the cost
        // to be measured.
        benchmark::DoNotOptimize(x);  // a column at a time, as the lines go
        for (int32 y = 0; y < kHeight; ++y) px[at(x, y)] = kHighPixel;
      }
    }
  }
  const char* LimitKind() const override { return fHorizontal ? "wmemset" : "plain loop"; }

 private:
  bool fHorizontal;
};

// The view tiled with side x side FillRect calls (Panels, random_squares,
// Fireworks' pieces), or FillRect of the whole view: twice a pass, first in
// another colour. (A fill of the colour the whole view has already writes
// just what was drawn since, nearly nothing here.)
class RectStream : public Stream {
 public:
  explicit RectStream(int32 side)
      : Stream(side >= kWidth ? "fillrect_full" : "fillrect_" + std::to_string(side),
               side >= kWidth ? "FillRect of the whole view twice, in two colours"
                              : "the view tiled with " + std::to_string(side) + " x " + std::to_string(side) +
                                    " FillRect"),
        fSide(side) {
    // Only whole tiles are made. Side 64 gives 30 columns and 16 rows, 480 rectangles, and leaves
    // the lowest 56 rows of the view untouched. With side kWidth the height is cut to 1080 and a
    // single rectangle covers everything. BRect edges are inclusive, hence the - 1.
    for (int32 t = 0; t + Height() <= kHeight; t += fSide)
      for (int32 l = 0; l + Width() <= kWidth; l += fSide) fRects.push_back(BRect(l, t, l + Width() - 1, t + Height() - 1));
    // Counted from the tiles made and not from the size of the view: 480 tiles of 64 x 64 are
    // 1966080 pixels. The whole-view case counts twice for its two fills.
    fPixels = static_cast<int64>(fRects.size()) * Width() * Height() * (Whole() ? 2 : 1);
  }
  int32 Width() const { return std::min(fSide, kWidth); }
  int32 Height() const { return std::min(fSide, kHeight); }
  bool Whole() const { return fSide >= kWidth; }
  void Ours(BView& view) override {
    if (Whole()) {
      // The other colour goes first and kHigh is set again before the loop. That draws the second
      // fill in a new colour and leaves the view as the next pass expects it, since the caller
      // sets kHigh only once.
      view.SetHighColor(kOther);
      view.FillRect(fRects.front(), B_SOLID_HIGH);
      view.SetHighColor(kHigh);
    }
    for (const BRect& r : fRects) view.FillRect(r, B_SOLID_HIGH);
  }
  void Cairo(CairoTarget& t) override {
    if (Whole()) {
      CairoTarget::SetColour(t.cr(), kOther);
      cairo_rectangle(t.cr(), 0, 0, kWidth, kHeight);
      cairo_fill(t.cr());
      CairoTarget::SetColour(t.cr(), kHigh);
    }
    for (const BRect& r : fRects) {
      // cairo wants a width and a height where BRect holds inclusive edges. No half is added:
      // pixel r.left of the canvas is the cell that begins at r.left in cairo.
      cairo_rectangle(t.cr(), r.left, r.top, Width(), Height());
      cairo_fill(t.cr());
    }
  }
  void Limit(pixel_t* px) override {
    if (Whole()) {
      const size_t bytes = static_cast<size_t>(kWidth) * kHeight * sizeof(pixel_t);
      // memset repeats one byte, so the pixels get the colour's lowest byte four times and not the
      // colour itself. The amount of memory written is the same, and that is what the limit stands
      // for.
      std::memset(px, static_cast<int>(umbra::pack_opaque(kOther) & 0xff), bytes);
      // Makes the first fill count as observed. Without it the compiler may drop that fill,
      // because the second one overwrites all of it.
      benchmark::ClobberMemory();
      std::memset(px, static_cast<int>(kHighPixel & 0xff), bytes);
      return;
    }
    for (const BRect& r : fRects)
      for (int32 y = static_cast<int32>(r.top); y <= static_cast<int32>(r.bottom); ++y)
        limit_run(px + at(static_cast<int64>(r.left), y), Width(), kHighPixel);
  }
  const char* LimitKind() const override {
    return Whole() ? "memset" : fSide >= 256 ? "wmemset" : "plain loop";
  }

 private:
  int32 fSide;
  std::vector<BRect> fRects;
};

// Filled shapes (polygons, arcs, ellipses). The limit stores the rows of
// pixels the canvas fills, found beforehand by drawing each shape alone.
class ShapeStream : public Stream {
 public:
  using Draw = std::function<void(BView&, size_t)>;
  using CairoDraw = std::function<void(cairo_t*, size_t)>;
  using Box = std::function<BRect(size_t)>;  // a box round shape i
  ShapeStream(std::string name, std::string what, size_t count, Draw ours, CairoDraw cairo, Box box)
      : Stream(std::move(name), std::move(what)), fCount(count), fOurs(std::move(ours)), fCairo(std::move(cairo)) {
    // Each shape alone on a black canvas in white, then its runs read back
    // and the box cleared again.
    umbra::test::Stage scratch(kWidth, kHeight);
    const pixel_t black = umbra::pack_opaque(rgb_color{0, 0, 0, 255});
    const pixel_t white = umbra::pack_opaque(rgb_color{255, 255, 255, 255});
    scratch.view().SetHighColor(255, 255, 255);
    // Taken once and used after every drawing, so this relies on the canvas keeping its raster in
    // place while shapes are drawn.
    pixel_t* px = scratch.canvas().WritablePixels();
    for (size_t i = 0; i < fCount; ++i) {
      fOurs(scratch.view(), i);
      const BRect b = box(i);
      // The search area is the shape's box with two spare pixels on each side, cut to the view; x1
      // and y1 are exclusive. A box from 10.4 to 20.2 is searched from column 8 to column 23.
      // Pixels drawn outside it would be missed here, stay white and could be counted for a later
      // shape.
      const int32 x0 = std::max(0, static_cast<int32>(std::floor(b.left)) - 2);
      const int32 x1 = std::min(kWidth, static_cast<int32>(std::ceil(b.right)) + 3);
      const int32 y0 = std::max(0, static_cast<int32>(std::floor(b.top)) - 2);
      const int32 y1 = std::min(kHeight, static_cast<int32>(std::ceil(b.bottom)) + 3);
      for (int32 y = y0; y < y1; ++y) {
        pixel_t* row = px + at(0, y);
        for (int32 x = x0; x < x1; ++x) {
          // White marks what this shape has just drawn. It works because every earlier shape's
          // pixels were set back to black as they were read.
          if (row[x] != white) continue;
          int32 e = x;
          while (e < x1 && row[e] == white) row[e++] = black;
          fRuns.push_back({static_cast<uint32>(at(x, y)), e - x});
          fPixels += e - x;
          // Pixel e ended the run, so it is either not white or past the area; the loop's ++x may
          // skip it.
          x = e;
        }
      }
    }
  }
  void Ours(BView& view) override {
    for (size_t i = 0; i < fCount; ++i) fOurs(view, i);
  }
  void Cairo(CairoTarget& t) override {
    for (size_t i = 0; i < fCount; ++i) {
      // The callback only builds the path. The fill here paints it and clears it, so each shape is
      // filled by itself and the even-odd rule is not applied across overlapping shapes.
      fCairo(t.cr(), i);
      cairo_fill(t.cr());
    }
  }
  void Limit(pixel_t* px) override {
    for (const Run& r : fRuns) limit_run(px + r.offset, r.length, kHighPixel);
  }
  const char* LimitKind() const override { return "stored runs"; }

 private:
  struct Run {
    uint32 offset;
    int32 length;
  };
  size_t fCount;
  Draw fOurs;
  CairoDraw fCairo;
  std::vector<Run> fRuns;
};

// Needs at least one point, since p[0] is read without looking at n. Closing the path adds the
// last edge back to the start, so callers do not repeat the first point.
void cairo_polygon(cairo_t* cr, const BPoint* p, size_t n) {
  cairo_move_to(cr, p[0].x + 0.5, p[0].y + 0.5);
  for (size_t i = 1; i < n; ++i) cairo_line_to(cr, p[i].x + 0.5, p[i].y + 0.5);
  cairo_close_path(cr);
}

std::unique_ptr<Stream> polygons(std::string name, std::string what, std::vector<std::vector<BPoint>> shapes) {
  // The three callbacks outlive this function and all read the same shapes. A shared pointer keeps
  // the list alive with them and stays copyable, which std::function requires of what it holds.
  auto all = std::make_shared<std::vector<std::vector<BPoint>>>(std::move(shapes));
  return std::make_unique<ShapeStream>(
      std::move(name), std::move(what), all->size(),
      [all](BView& v, size_t i) { v.FillPolygon((*all)[i].data(), static_cast<int32>((*all)[i].size()), B_SOLID_HIGH); },
      [all](cairo_t* cr, size_t i) { cairo_polygon(cr, (*all)[i].data(), (*all)[i].size()); },
      [all](size_t i) {
        // Starts at the first corner and not at zeros, which would stretch every box to the view's
        // origin. A shape without points is therefore not allowed.
        BRect b((*all)[i][0].x, (*all)[i][0].y, (*all)[i][0].x, (*all)[i][0].y);
        for (const BPoint& p : (*all)[i]) {
          b.left = std::min(b.left, p.x);
          b.right = std::max(b.right, p.x);
          b.top = std::min(b.top, p.y);
          b.bottom = std::max(b.bottom, p.y);
        }
        return b;
      });
}

// squaretate at granularity 25: four triangles from the sides per step.
std::vector<std::vector<BPoint>> squaretate_triangles() {
  const int32 w = kWidth - 1, h = kHeight - 1;
  const float fw = static_cast<float>(w), fh = static_cast<float>(h);
  // 2 * 1919 / 25 is 153 in whole numbers, which gives 612 triangles. At step 51, a third of the
  // way, ty is 359 and tx is 639. At step 0 both are 0 and the triangles have no area.
  const int32 steps = 2 * w / 25;
  std::vector<std::vector<BPoint>> shapes;
  for (int32 i = 0; i < steps; ++i) {
    const float ty = static_cast<float>(static_cast<int64>(i) * h / steps);
    const float tx = static_cast<float>(static_cast<int64>(i) * w / steps);
    shapes.push_back({BPoint(0, 0), BPoint(fw, 0), BPoint(0, ty)});
    shapes.push_back({BPoint(0, 0), BPoint(0, fh), BPoint(tx, fh)});
    shapes.push_back({BPoint(fw, fh), BPoint(0, fh), BPoint(fw, fh - ty)});
    shapes.push_back({BPoint(fw, fh), BPoint(fw, 0), BPoint(fw - tx, 0)});
  }
  return shapes;
}

std::vector<std::vector<BPoint>> small_triangles() {
  srandom(4);
  std::vector<std::vector<BPoint>> shapes;
  for (int32 i = 0; i < 4096; ++i) {
    // Positions in tenths of a pixel, so corners fall between pixels. The largest are 1899.9 and
    // 1059.9; with at most 15.9 added below, all three corners stay on the view.
    const float x = static_cast<float>(random() % 19000) / 10.0f, y = static_cast<float>(random() % 10600) / 10.0f;
    shapes.push_back({BPoint(x, y),
                      BPoint(x + static_cast<float>(random() % 160) / 10.0f, y + static_cast<float>(random() % 40) / 10.0f),
                      BPoint(x + static_cast<float>(random() % 60) / 10.0f, y + static_cast<float>(random() % 160) / 10.0f)});
  }
  return shapes;
}

// Peaks' facets: a 50 x 50 height grid seen obliquely, one quadrilateral per cell.
std::vector<std::vector<BPoint>> peaks_quads() {
  srandom(5);
  constexpr int32 kGrid = 50;
  std::vector<int32> height(kGrid * kGrid);
  for (int32& v : height) v = static_cast<int32>(random() % (kHeight / 6));
  auto project = [&](int32 i, int32 j) {
    // Rows further down the grid are shifted left by half of r, which gives the oblique look. For
    // i = 10 and j = 20, r is 288, x is 256 - 144 + 480 = 592 and y is 558 less the height.
    // Heights are at most 179, so every corner lands on the view.
    const int32 r = (2 * j * kHeight) / 150;
    return BPoint(static_cast<float>((2 * i * kWidth) / 150 - r / 2 + kWidth / 4),
                  static_cast<float>(r - height[static_cast<size_t>(i * kGrid + j)] + kHeight / 4));
  };
  std::vector<std::vector<BPoint>> shapes;
  // 49 x 49 cells make 2401 shapes. The corners go round the cell in order; listing them row by
  // row would cross two sides. Rows are added from top to bottom, so nearer facets cover those
  // behind, and the covered pixels count again.
  for (int32 j = 0; j + 1 < kGrid; ++j)
    for (int32 i = 0; i + 1 < kGrid; ++i)
      shapes.push_back({project(i, j), project(i + 1, j), project(i + 1, j + 1), project(i, j + 1)});
  return shapes;
}

// In degrees, as FillArc takes them. A negative span sweeps the other way from the same start.
struct Sector {
  float start, span;
};

// circle_wipe's 64 sectors of 5.625 degrees, or three_circle_wipe's 240 of
// 1.5 (both ways from three rays), radius max(W, H) round the centre.
std::unique_ptr<Stream> sectors(bool wide) {
  auto all = std::make_shared<std::vector<Sector>>();
  if (wide) {
    // Angles are in 64ths of a degree, so 23040 is a full turn and 360 is 5.625 degrees. The
    // modulo brings starts past the full turn back: the last one, 21960 + 1234, becomes 154, or
    // about 2.41 degrees.
    for (int32 a = 0; a < 23040; a += 360) all->push_back({((a + 1234) % 23040) * 0.015625f, 5.625f});
  } else {
    for (int32 i = 0; i < 23040 / 6; i += 96)
      for (int32 b : {321, 321 + 23040 / 3, 321 + 2 * 23040 / 3}) {
        all->push_back({((b + i) % 23040) * 0.015625f, 1.5f});
        // The mirror image of the sector above. A full turn is added first because b - i goes
        // below zero: 321 - 3744 + 23040 = 19617. Each of the three rays opens 60 degrees both
        // ways in 40 steps, which together closes the circle.
        all->push_back({((b - i + 23040) % 23040) * 0.015625f, -1.5f});
      }
  }
  const BPoint centre((kWidth - 1) / 2, (kHeight - 1) / 2);
  // The corner furthest from the centre is about 1102 pixels away, so at 1919 the curved edge lies
  // outside the view and only the straight sides show.
  const float radius = kWidth - 1;
  return std::make_unique<ShapeStream>(
      wide ? "arcs_wide" : "arcs_thin",
      wide ? "circle_wipe: 64 FillArc sectors of 5.625 degrees, radius 1919"
           : "three_circle_wipe: 240 FillArc sectors of 1.5 degrees, radius 1919",
      all->size(),
      [all, centre, radius](BView& v, size_t i) {
        v.FillArc(centre, radius, radius, (*all)[i].start, (*all)[i].span, B_SOLID_HIGH);
      },
      [all, centre, radius](cairo_t* cr, size_t i) {
        // Counter-clockwise on screen is towards smaller angles in cairo.
        const double a0 = -(*all)[i].start * M_PI / 180, a1 = -((*all)[i].start + (*all)[i].span) * M_PI / 180;
        const double cx = centre.x + 0.5, cy = centre.y + 0.5;
        cairo_move_to(cr, cx, cy);
        // The two cairo calls run in opposite directions, and each goes on round the circle until
        // it meets the end angle. The wrong one would draw the remaining 354.375 degrees of a
        // 5.625 degree sector.
        if ((*all)[i].span >= 0)
          cairo_arc_negative(cr, cx, cy, radius, a0, a1);
        else
          cairo_arc(cr, cx, cy, radius, a0, a1);
        cairo_close_path(cr);
      },
      [](size_t) { return BRect(0, 0, kWidth - 1, kHeight - 1); });
}

// Fireworks' pieces: discs in boxes of 2 to 11 pixels.
std::unique_ptr<Stream> small_ellipses() {
  srandom(6);
  auto all = std::make_shared<std::vector<BRect>>();
  for (int32 i = 0; i < 4096; ++i) {
    // s is 1 to 10 and the edges are inclusive, so a box is 2 to 11 pixels wide. Keeping 12 pixels
    // free on the right and below leaves every box on the view.
    const int32 x = random() % (kWidth - 12), y = random() % (kHeight - 12), s = 1 + random() % 10;
    all->push_back(BRect(x, y, x + s, y + s));
  }
  return std::make_unique<ShapeStream>(
      "ellipses_small", "Fireworks: 4096 FillEllipse in boxes of 2 to 11 px", all->size(),
      [all](BView& v, size_t i) { v.FillEllipse((*all)[i], B_SOLID_HIGH); },
      [all](cairo_t* cr, size_t i) {
        // The ellipse inscribed in the pixel cells of the box.
        const BRect& r = (*all)[i];
        // Points are transformed as they enter the path, so the scaling can be undone before
        // ShapeStream fills it. Left in place, it would distort every shape that follows. A box
        // from 10 to 13 gets centre 12 and radius 2, the cells from 10 to 14.
        cairo_save(cr);
        cairo_translate(cr, (r.left + r.right + 1) / 2, (r.top + r.bottom + 1) / 2);
        cairo_scale(cr, (r.right - r.left + 1) / 2, (r.bottom - r.top + 1) / 2);
        cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
        cairo_restore(cr);
      },
      [all](size_t i) { return (*all)[i]; });
}

// A picture for the copies to move: every pixel different.
void gradient(Canvas& c) {
  // Each channel keeps only the low eight bits, so x = 300 gives red 44 and the pattern repeats
  // every 256 columns and rows. Neighbouring pixels still differ, so a block moved by one pixel
  // changes the picture.
  for (int32 y = 0; y < c.height(); ++y)
    for (int32 x = 0; x < c.width(); ++x)
      c.WritableRow(y)[x] = umbra::pack_opaque(rgb_color{static_cast<uint8>(x), static_cast<uint8>(y), static_cast<uint8>(x ^ y), 255});
}

// Melt: blocks of random size and place copied one pixel aside.
class CopyStream : public Stream {
 public:
  CopyStream() : Stream("copybits_melt", "Melt: 100 CopyBits of random blocks one pixel aside (overlapping)") {
    srandom(8);
    const int32 w = kWidth - 1, h = kHeight - 1;
    for (int32 i = 0; i < 100; ++i) {
      // l is at most 1917, which leaves w - l at 2 or more; likewise h - t is at least 1, so
      // neither modulo below divides by zero. A width or height of 0 is possible and means one
      // column or row, because the edges are inclusive.
      const int32 l = random() % (w - 1), t = random() % h;
      const int32 bw = random() % (w - l), bh = random() % (h - t);
      const int32 dir = random() & 3;
      const int32 dl = l + (dir == 0 ? -1 : dir == 1 ? 1 : 0), dt = t + (dir == 2 ? -1 : dir == 3 ? 1 : 0);
      Block b{BRect(l, t, l + bw, t + bh), BRect(dl, dt, dl + bw, dt + bh), 0, 0, 0, 0};
      // Rows and columns whose source and destination are both on the view.
      const int32 ox = dl - l, oy = dt - t;
      // A source pixel counts only if its destination is on the view as well. A block at column 0
      // moved left has ox = -1, so x0 becomes 1. If it is one column wide, x1 is 0 and the count
      // comes to nothing.
      b.x0 = std::max({l, 0, -ox});
      b.x1 = std::min({l + bw, kWidth - 1, kWidth - 1 - ox});
      b.y0 = std::max({t, 0, -oy});
      b.y1 = std::min({t + bh, kHeight - 1, kHeight - 1 - oy});
      fPixels += static_cast<int64>(b.x1 - b.x0 + 1) * (b.y1 - b.y0 + 1);
      fBlocks.push_back(b);
    }
  }
  bool HasPicture() const override { return true; }
  void Picture(Canvas& c) override { gradient(c); }
  void Ours(BView& view) override {
    for (const Block& b : fBlocks) view.CopyBits(b.src, b.dst);
  }
  void Cairo(CairoTarget& t) override {
    // A surface that is its own source is read as it is written, so the
    // block goes through a scratch surface first, as the canvas's copy
    // behaves.
    if (!fScratch) fScratch = std::make_unique<CairoTarget>(kWidth, kHeight);
    cairo_t* cr = t.cr();
    cairo_t* scratch = fScratch->cr();
    for (const Block& b : fBlocks) {
      const double w = b.src.right - b.src.left + 1, h = b.src.bottom - b.src.top + 1;
      // The scratch surface has the size of the view, and the block is copied to the same place on
      // it. The second copy then only needs the shift between source and destination as its
      // offset.
      cairo_set_source_surface(scratch, t.surface(), 0, 0);
      cairo_rectangle(scratch, b.src.left, b.src.top, w, h);
      cairo_fill(scratch);
      cairo_surface_flush(fScratch->surface());
      cairo_set_source_surface(cr, fScratch->surface(), b.dst.left - b.src.left, b.dst.top - b.src.top);
      cairo_rectangle(cr, b.dst.left, b.dst.top, w, h);
      cairo_fill(cr);
    }
  }
  void Limit(pixel_t* px) override {
    for (const Block& b : fBlocks) {
      const int32 ox = static_cast<int32>(b.dst.left - b.src.left), oy = static_cast<int32>(b.dst.top - b.src.top);
      const size_t bytes = static_cast<size_t>(b.x1 - b.x0 + 1) * sizeof(pixel_t);
      // Moving down, the last row goes first: copying row 4 onto row 5 before row 5 had moved on
      // would spread one row through the block. Upward and sideways moves go from the top, and
      // memmove deals with the overlap inside a row.
      if (oy > 0)
        for (int32 y = b.y1; y >= b.y0; --y) std::memmove(px + at(b.x0 + ox, y + oy), px + at(b.x0, y), bytes);
      else
        for (int32 y = b.y0; y <= b.y1; ++y) std::memmove(px + at(b.x0 + ox, y + oy), px + at(b.x0, y), bytes);
    }
  }
  const char* LimitKind() const override { return "memmove"; }

 private:
  struct Block {
    BRect src, dst;
    int32 x0, x1, y0, y1;
  };
  std::vector<Block> fBlocks;
  // Made by the first Cairo pass and kept for the later ones, so a run without the cairo benchmark
  // does not allocate it.
  std::unique_ptr<CairoTarget> fScratch;
};

// A bitmap scaled over the whole view (Melt's preview picture).
class BitmapStream : public Stream {
 public:
  BitmapStream(int32 w, int32 h)
      : Stream("bitmap_" + std::to_string(w) + "x" + std::to_string(h),
               "DrawBitmapAsync of a " + std::to_string(w) + " x " + std::to_string(h) + " bitmap over the view"),
        fBitmap(BRect(0, 0, w - 1, h - 1), B_RGB32),
        fSource(cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h)) {
    auto* bits = static_cast<pixel_t*>(fBitmap.Bits());
    // cairo asks for a flush before its pixels are touched directly and for
    // cairo_surface_mark_dirty afterwards; without the second call it may go on using what it held
    // before.
    cairo_surface_flush(fSource);
    unsigned char* data = cairo_image_surface_get_data(fSource);
    const int stride = cairo_image_surface_get_stride(fSource);
    for (int32 y = 0; y < h; ++y)
      for (int32 x = 0; x < w; ++x) {
        const pixel_t p = umbra::pack_opaque(rgb_color{static_cast<uint8>(x * 7), static_cast<uint8>(y * 5),
                                                       static_cast<uint8>(x + y), 255});
        bits[static_cast<size_t>(y) * w + x] = p;
        // The stride is in bytes and may exceed the width, so the row is found on the byte pointer
        // first and then read as 32-bit pixels.
        reinterpret_cast<uint32*>(data + static_cast<size_t>(y) * stride)[x] = CairoTarget::FromCanvas(p);
      }
    cairo_surface_mark_dirty(fSource);
    fPattern = cairo_pattern_create_for_surface(fSource);
    cairo_pattern_set_filter(fPattern, CAIRO_FILTER_NEAREST);
    cairo_matrix_t m;
    // A pattern matrix maps from the destination to the source, so the scale is source size over
    // view size: 640 / 1920, one third, enlarges the bitmap three times. The inverse would shrink
    // it.
    cairo_matrix_init_scale(&m, static_cast<double>(w) / kWidth, static_cast<double>(h) / kHeight);
    cairo_pattern_set_matrix(fPattern, &m);
    // The source column and row of every destination column and row.
    for (int32 x = 0; x < kWidth; ++x) fColumns.push_back(static_cast<int32>((2 * static_cast<int64>(x) + 1) * w / (2 * kWidth)));
    // Samples at the middle of each destination row. With h = 480, row 1 gives 3 * 480 / 2160 = 0
    // and row 2 gives 5 * 480 / 2160 = 1. Row 1079 gives 479, so the index never passes the last
    // source row.
    for (int32 y = 0; y < kHeight; ++y) fRows.push_back(static_cast<int32>((2 * static_cast<int64>(y) + 1) * h / (2 * kHeight)));
    fPixels = static_cast<int64>(kWidth) * kHeight;
  }
  ~BitmapStream() override {
    cairo_pattern_destroy(fPattern);
    cairo_surface_destroy(fSource);
  }
  void Ours(BView& view) override { view.DrawBitmapAsync(&fBitmap, fBitmap.Bounds(), view.Bounds()); }
  void Cairo(CairoTarget& t) override {
    cairo_set_source(t.cr(), fPattern);
    cairo_rectangle(t.cr(), 0, 0, kWidth, kHeight);
    cairo_fill(t.cr());
  }
  void Limit(pixel_t* px) override {
    const auto* bits = static_cast<const pixel_t*>(fBitmap.Bits());
    const int32 w = fBitmap.BytesPerRow() / 4;
    for (int32 y = 0; y < kHeight; ++y) {
      const pixel_t* in = bits + static_cast<size_t>(fRows[static_cast<size_t>(y)]) * w;
      pixel_t* out = px + at(0, y);
      // The division was done in the constructor, so each pixel costs one lookup, one load and one
      // store.
      for (int32 x = 0; x < kWidth; ++x) out[x] = in[fColumns[static_cast<size_t>(x)]];
    }
  }

 private:
  BBitmap fBitmap;
  cairo_surface_t* fSource;
  cairo_pattern_t* fPattern;
  std::vector<int32> fColumns, fRows;
};

// The order here is the order of registration and of the table rows. All input is built up front,
// even for streams that a benchmark filter leaves out.
std::vector<std::unique_ptr<Stream>> make_streams() {
  std::vector<std::unique_ptr<Stream>> s;
  s.push_back(std::make_unique<PointStream>("points_random", "2^20 single-pixel StrokeLine anywhere on the view",
                                            random_points(1 << 20, kWidth, kHeight, 1)));
  s.push_back(std::make_unique<PointStream>("points_cached", "2^20 single-pixel StrokeLine in a 128 x 128 corner",
                                            random_points(1 << 20, 128, 128, 1)));
  s.push_back(std::make_unique<PointStream>("points_worm", "2^20 single-pixel StrokeLine along a two-pixel-step walk",
                                            worm_points(1 << 20)));
  s.push_back(std::make_unique<FringeStream>());
  s.push_back(std::make_unique<LineArrayStream>("tendril_lines",
                                                "Tendril: 16 line arrays of 3000 joined segments, 1 to 6 px, float ends",
                                                tendril_arrays()));
  s.push_back(std::make_unique<LongLineStream>());
  s.push_back(std::make_unique<StraightLineStream>(true));
  s.push_back(std::make_unique<StraightLineStream>(false));
  for (int32 side : {4, 16, 64, 256, kWidth}) s.push_back(std::make_unique<RectStream>(side));
  s.push_back(polygons("triangles_squaretate", "squaretate: 4 x 153 FillPolygon triangles from the sides",
                       squaretate_triangles()));
  s.push_back(polygons("triangles_small", "4096 FillPolygon triangles within 16 px", small_triangles()));
  s.push_back(polygons("quads_peaks", "Peaks: 2401 FillPolygon quadrilaterals of a 50 x 50 grid", peaks_quads()));
  s.push_back(sectors(true));
  s.push_back(sectors(false));
  s.push_back(small_ellipses());
  s.push_back(std::make_unique<CopyStream>());
  s.push_back(std::make_unique<BitmapStream>(640, 480));
  s.push_back(std::make_unique<BitmapStream>(2560, 1440));
  return s;
}

// --- running them -------------------------------------------------------------

void count_pixels(benchmark::State& state, const Stream& s) {
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * s.pixels());
}

void run_ours(benchmark::State& state, Stream& s) {
  umbra::test::Stage stage(kWidth, kHeight);
  stage.view().SetHighColor(kHigh);
  // Done before the loop, so preparing the picture is not timed.
  if (s.HasPicture()) s.Picture(stage.canvas());
  for (auto _ : state) {
    // A pass starts as a frame does after the display took the last one:
    // nothing marked, so the marking is measured too.
    stage.canvas().ClearChanges();
    s.Ours(stage.view());
    benchmark::ClobberMemory();
  }
  count_pixels(state, s);
}

void run_cairo(benchmark::State& state, Stream& s) {
  CairoTarget target(kWidth, kHeight);
  if (s.HasPicture()) {
    Canvas picture(kWidth, kHeight);
    s.Picture(picture);
    // The picture is drawn on a canvas first and then converted, because cairo orders the colour
    // bytes differently and Picture only knows canvases.
    target.Load(picture);
  }
  CairoTarget::SetColour(target.cr(), kHigh);
  for (auto _ : state) {
    s.Cairo(target);
    // Inside the timed loop, so that any drawing cairo has put off is finished and counted in the
    // pass that asked for it.
    cairo_surface_flush(target.surface());
    benchmark::ClobberMemory();
  }
  count_pixels(state, s);
}

void run_limit(benchmark::State& state, Stream& s, bool storesOnly) {
  Canvas canvas(kWidth, kHeight);
  if (s.HasPicture()) s.Picture(canvas);
  pixel_t* px = canvas.WritablePixels();
  for (auto _ : state) {
    if (storesOnly)
      s.Stores(px);
    else
      s.Limit(px);
    // Lets the raster's address escape, so that the compiler must treat its contents as readable
    // from outside. With the clobber below, that keeps the stores of each pass from being removed.
    benchmark::DoNotOptimize(px);
    benchmark::ClobberMemory();
  }
  count_pixels(state, s);
}

// Pixels where cairo's picture differs from ours after one pass of each.
int64 cairo_differences(Stream& s) {
  umbra::test::Stage stage(kWidth, kHeight);
  stage.view().SetHighColor(kHigh);
  CairoTarget target(kWidth, kHeight);
  if (s.HasPicture()) {
    s.Picture(stage.canvas());
    target.Load(stage.canvas());
  }
  CairoTarget::SetColour(target.cr(), kHigh);
  s.Ours(stage.view());
  s.Cairo(target);
  return target.CountDifferences(stage.canvas());
}

std::string ratio(double a, double b) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", a / b);
  return text;
}

void write_table(std::FILE* out, const std::vector<std::unique_ptr<Stream>>& streams,
                 const std::vector<int64>& differences, const umbra::bench::MedianReporter& medians) {
  using umbra::bench::format_seconds;
  std::fprintf(out, "| stream | pixels a pass | ours | cairo | limit | cairo / ours | ours / limit | cairo's pixels that differ |\n");
  std::fprintf(out, "| --- | ---: | ---: | ---: | ---: | ---: | ---: | ---: |\n");
  for (size_t i = 0; i < streams.size(); ++i) {
    const Stream& s = *streams[i];
    const auto* ours = medians.Find(s.name() + "/ours");
    const auto* cairo = medians.Find(s.name() + "/cairo");
    const auto* limit = medians.Find(s.name() + "/limit");
    // Find returns null for a benchmark that did not run. Our own time is the base of the row, so
    // without it the row is dropped; a missing cairo or limit time only leaves dashes.
    if (!ours) continue;
    // In the cairo / ours column a value above 1 means the canvas is faster; in ours / limit it
    // tells how many times the limit's time the canvas takes. The temporary strings live until the
    // call ends, so their c_str() pointers are good throughout it.
    std::fprintf(out, "| %s | %lld | %s | %s | %s (%s) | %s | %s | %s |\n", s.name().c_str(),
                 static_cast<long long>(s.pixels()), format_seconds(ours->cpuSeconds).c_str(),
                 cairo ? format_seconds(cairo->cpuSeconds).c_str() : "-",
                 limit ? format_seconds(limit->cpuSeconds).c_str() : "-", s.LimitKind(),
                 cairo ? ratio(cairo->cpuSeconds, ours->cpuSeconds).c_str() : "-",
                 limit ? ratio(ours->cpuSeconds, limit->cpuSeconds).c_str() : "-",
                 differences[i] < 0 ? "-" : std::to_string(differences[i]).c_str());
  }
  std::fprintf(out, "\n| stream | ours | limit (plain loop, same input) | stores alone | ours / stores |\n");
  std::fprintf(out, "| --- | ---: | ---: | ---: | ---: |\n");
  for (const auto& s : streams) {
    if (!s->HasStores()) continue;
    const auto* ours = medians.Find(s->name() + "/ours");
    const auto* limit = medians.Find(s->name() + "/limit");
    const auto* stores = medians.Find(s->name() + "/stores");
    // This table compares all three, so a row needs every one of them.
    if (!ours || !limit || !stores) continue;
    std::fprintf(out, "| %s | %s | %s | %s | %s |\n", s->name().c_str(), format_seconds(ours->cpuSeconds).c_str(),
                 format_seconds(limit->cpuSeconds).c_str(), format_seconds(stores->cpuSeconds).c_str(),
                 ratio(ours->cpuSeconds, stores->cpuSeconds).c_str());
  }
  std::fprintf(out, "\n| stream | what it is |\n| --- | --- |\n");
  for (const auto& s : streams) std::fprintf(out, "| %s | %s |\n", s->name().c_str(), s->what().c_str());
}

}  // namespace

int main(int argc, char** argv) {
  // Taken out of the arguments before the library sees them; otherwise --table would be reported
  // as unrecognised below and end the program.
  const std::string tableFile = umbra::bench::take_table_argument(&argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  std::vector<std::unique_ptr<Stream>> streams = make_streams();
  // One entry per stream, at the same index. -1 means not compared and is printed as a dash, while
  // 0 is a real result: no pixel differs.
  std::vector<int64> differences(streams.size(), -1);
  for (size_t i = 0; i < streams.size(); ++i) {
    // The benchmarks keep this plain pointer and run later. It stays good because streams owns the
    // object and lives until main returns.
    Stream* s = streams[i].get();
    benchmark::RegisterBenchmark((s->name() + "/ours").c_str(), [s](benchmark::State& st) { run_ours(st, *s); })
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((s->name() + "/cairo").c_str(), [s](benchmark::State& st) { run_cairo(st, *s); })
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((s->name() + "/limit").c_str(),
                                 [s](benchmark::State& st) { run_limit(st, *s, false); })
        ->Unit(benchmark::kMicrosecond);
    if (s->HasStores())
      benchmark::RegisterBenchmark((s->name() + "/stores").c_str(),
                                   [s](benchmark::State& st) { run_limit(st, *s, true); })
          ->Unit(benchmark::kMicrosecond);
  }

  umbra::bench::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  // Which streams ran decides which get their pictures compared.
  bool any = false;
  for (size_t i = 0; i < streams.size(); ++i)
    if (reporter.Find(streams[i]->name() + "/cairo")) {
      // Done after all timing, so it cannot disturb the measurements, and only where a cairo
      // benchmark ran.
      differences[i] = cairo_differences(*streams[i]);
      any = true;
    }
  // With "-" as the table name, a run that had no cairo benchmark and not the first stream's ours
  // ends without tables. Any other name goes on to write them.
  if (!any && !reporter.Find(streams.front()->name() + "/ours") && tableFile == "-") return 0;
  std::FILE* out = umbra::bench::open_table(tableFile);
  if (!out) return 1;
  if (out == stdout) std::fprintf(out, "\n");
  write_table(out, streams, differences, reporter);
  // Only a file opened for the table is closed; standard output belongs to the process.
  if (out != stdout) std::fclose(out);
  return 0;
}
