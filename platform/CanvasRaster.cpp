// The canvas's raster operations: fills, rectangles, lines, polygons,
// ellipses and arcs.
#include "Canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "CanvasCore.h"

namespace umbra {

using namespace canvas_core;

namespace {

// Numbers kept per polygon edge.
constexpr size_t kEdgeSize = 6;

// Lines whose end points lie within this distance of the origin are drawn
// with exact integer steps; longer ones are first cut down to a box this far
// around the canvas, so that no integer step can overflow.
constexpr double kLineReach = 16777216.0;  // 2^24

// Cuts the segment a-b, given by float coordinates, to the box
// [x0, x1] x [y0, y1]. Returns false when nothing of it lies in the box.
//
// The end points may be so far out that a + t (b - a) loses the line
// entirely to rounding; the cut points are therefore taken from the line's
// equation dy x - dx y = c with c = ax by - ay bx, whose products of floats
// are exact in double, so that c carries a single rounding.
bool clip_segment(double& ax, double& ay, double& bx, double& by, double x0, double y0, double x1,
                  double y1) {
  double t0 = 0, t1 = 1;
  int e0 = -1, e1 = -1;  // the box edge each end was cut at
  const double dx = bx - ax, dy = by - ay;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {ax - x0, x1 - ax, ay - y0, y1 - ay};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0) {
      if (t > t1) return false;
      if (t > t0) {
        t0 = t;
        e0 = i;
      }
    } else {
      if (t < t0) return false;
      if (t < t1) {
        t1 = t;
        e1 = i;
      }
    }
  }
  const double c = ax * by - ay * bx;
  const double edge[4] = {x0, x1, y0, y1};
  auto cut = [&](int e, double& x, double& y) {
    if (e < 2) {
      x = edge[e];
      y = (dy * x - c) / dx;
    } else {
      y = edge[e];
      x = (c + dx * y) / dy;
    }
  };
  double nax = ax, nay = ay, nbx = bx, nby = by;
  if (e0 >= 0) cut(e0, nax, nay);
  if (e1 >= 0) cut(e1, nbx, nby);
  if (!finite4(nax, nay, nbx, nby)) return false;
  ax = nax;
  ay = nay;
  bx = nbx;
  by = nby;
  return true;
}

// The steps of a line along its major axis. Step i (0 ... n) sits at major
// coordinate a0 + sa * i and minor coordinate b0 + floor((2 i db + n) / 2n):
// the exact minor coordinate rounded half up. The rule depends only on the
// exact point, so a line and its reverse set the same pixels.
//
// kRunMarks: the line moves along rows (x major) in runs of fewer than 64
// pixels, so each run spans at most two segments and marking its first and
// last pixel marks all it spans, at two stores a row instead of one a pixel.
template <bool kMinorUp, bool kRunMarks>
void walk_line(pixel_t* pixels, uint16* marks, int shift, int64 start, int64 count, int64 majorStep,
               int64 minorStep, int64 r, int64 twoDb, int64 twoN, pixel_t p) {
  int64 at = start;
  if constexpr (kRunMarks) marks[at >> shift] = 1;
  // The last step apart: after it `at` may lie past the canvas, and the
  // first pixel of the next run is marked before the run is drawn.
  for (int64 i = 0; i + 1 < count; ++i) {
    pixels[at] = p;
    if constexpr (!kRunMarks) marks[at >> shift] = 1;
    at += majorStep;
    r += twoDb;
    if constexpr (kMinorUp) {
      if (r >= twoN) {
        r -= twoN;
        if constexpr (kRunMarks) marks[(at - majorStep) >> shift] = 1;
        at += minorStep;
        if constexpr (kRunMarks) marks[at >> shift] = 1;
      }
    } else {
      if (r < 0) {
        r += twoN;
        if constexpr (kRunMarks) marks[(at - majorStep) >> shift] = 1;
        at -= minorStep;
        if constexpr (kRunMarks) marks[at >> shift] = 1;
      }
    }
  }
  pixels[at] = p;
  marks[at >> shift] = 1;
}

// Direction of an angle in degrees, 0 <= a < 360, counter-clockwise with y
// up. Multiples of 45 degrees come out exact, so that pixels on those rays are
// decided exactly (for other angles no pixel centre lies on the ray).
void direction(double a, double& ux, double& uy) {
  static const double h = 0.70710678118654752440;
  if (a == std::floor(a) && static_cast<int64>(a) % 45 == 0) {
    static const double kx[8] = {1, h, 0, -h, -1, -h, 0, h};
    static const double ky[8] = {0, h, 1, h, 0, -h, -1, -h};
    const int k = static_cast<int>(static_cast<int64>(a) / 45);
    ux = kx[k];
    uy = ky[k];
    return;
  }
  const double rad = a * (M_PI / 180.0);
  ux = std::cos(rad);
  uy = std::sin(rad);
}

// Reduces an angle in degrees to [0, 360).
double reduce_degrees(double a) {
  a = std::fmod(a, 360.0);
  if (a < 0) a += 360.0;
  if (a >= 360.0) a = 0;  // -tiny + 360 rounds to 360
  return a;
}

struct Span {
  int64 lo;
  int64 hi;  // lo > hi: empty
};

// The part of [lo, hi] on one side of a ray: where t - u * dx >= 0 (sign
// +1) or <= 0 (sign -1), evaluated exactly as written for every dx. The
// value is monotone in dx, so the accepted dx form a prefix or a suffix of
// the range; the boundary is estimated at t / u and then settled with the
// predicate itself, so the result is exactly the set it accepts.
//
// inverseU is 1 / u (anything for u = 0): the estimate needs no division,
// and an estimate off by a little costs a step of settling, nothing more.
Span side_span(int64 lo, int64 hi, double t, double u, double inverseU, int sign) {
  if (lo > hi) return {lo, hi};
  auto pred = [&](int64 dx) {
    const double v = t - u * static_cast<double>(dx);
    return sign > 0 ? v >= 0 : v <= 0;
  };
  if (u == 0) return pred(lo) ? Span{lo, hi} : Span{lo, lo - 1};
  const double guess = std::clamp(t * inverseU, static_cast<double>(lo) - 2, static_cast<double>(hi) + 2);
  // With sign +1 and u > 0, or sign -1 and u < 0, small dx are accepted.
  if ((sign > 0) == (u > 0)) {
    int64 k = std::clamp<int64>(floor_int(guess), lo - 1, hi);
    while (k < hi && pred(k + 1)) ++k;
    while (k >= lo && !pred(k)) --k;
    return {lo, k};
  }
  int64 k = std::clamp<int64>(ceil_int(guess), lo, hi + 1);
  while (k > lo && pred(k - 1)) --k;
  while (k <= hi && !pred(k)) ++k;
  return {k, hi};
}

inline Span intersect(Span a, Span b) { return {std::max(a.lo, b.lo), std::min(a.hi, b.hi)}; }

}  // namespace

void Canvas::Fill(pixel_t p) {
  if (!MarkPlainFill(p, true)) std::fill(fPixels.begin(), fPixels.end(), p);
}

void Canvas::FillBox(int64 l, int64 t, int64 r, int64 b, pixel_t p) {
  l = std::max<int64>(l, 0);
  t = std::max<int64>(t, 0);
  r = std::min<int64>(r, fWidth - 1);
  b = std::min<int64>(b, fHeight - 1);
  if (l > r || t > b) return;
  if (l == 0 && t == 0 && r == fWidth - 1 && b == fHeight - 1) {
    if (MarkPlainFill(p, true)) return;
  } else {
    MarkBox(l, t, r, b);
  }
  fill_box(fPixels.data(), fWidth, fHeight, l, t, r, b, p);
}

void Canvas::FillRectSlow(BRect r, pixel_t p) {
  if (!finite4(r.left, r.top, r.right, r.bottom)) return;
  if (r.right < r.left || r.bottom < r.top) return;
  FillBox(clamped_pixel_of(r.left), clamped_pixel_of(r.top), clamped_pixel_of(r.right),
          clamped_pixel_of(r.bottom), p);
}

void Canvas::StrokeRect(BRect r, pixel_t p) {
  if (!finite4(r.left, r.top, r.right, r.bottom)) return;
  if (r.right < r.left || r.bottom < r.top) return;
  const int64 l = clamped_pixel_of(r.left), t = clamped_pixel_of(r.top);
  const int64 rr = clamped_pixel_of(r.right), b = clamped_pixel_of(r.bottom);
  FillBox(l, t, rr, t, p);
  if (b > t) FillBox(l, b, rr, b, p);
  if (b - t > 1) {
    FillBox(l, t + 1, l, b - 1, p);
    if (rr > l) FillBox(rr, t + 1, rr, b - 1, p);
  }
}

void Canvas::StrokeLineSlow(BPoint a, BPoint b, pixel_t p) {
  double ax = a.x, ay = a.y, bx = b.x, by = b.y;
  if (!finite4(ax, ay, bx, by)) return;
  if (std::fabs(ax) > kLineReach || std::fabs(ay) > kLineReach || std::fabs(bx) > kLineReach ||
      std::fabs(by) > kLineReach) {
    const double m = kLineReach / 2;
    if (!clip_segment(ax, ay, bx, by, -m, -m, fWidth + m, fHeight + m)) return;
  }
  int64 x0 = pixel_of(ax), y0 = pixel_of(ay), x1 = pixel_of(bx), y1 = pixel_of(by);
  const int64 w = fWidth, h = fHeight;
  pixel_t* const px = fPixels.data();

  if (y0 == y1) {  // a single pixel or a horizontal run
    if (y0 < 0 || y0 >= h) return;
    if (x0 > x1) std::swap(x0, x1);
    if (x0 == x1) {
      if (static_cast<uint64>(x0) < static_cast<uint64>(w)) {
        px[y0 * w + x0] = p;
        MarkRun(y0 * w + x0, 1);
      }
      return;
    }
    x0 = std::max<int64>(x0, 0);
    x1 = std::min<int64>(x1, w - 1);
    if (x0 <= x1) {
      fill_run(px + y0 * w + x0, x1 - x0 + 1, p);
      MarkRun(y0 * w + x0, x1 - x0 + 1);
    }
    return;
  }
  if (x0 == x1) {  // a vertical run
    if (x0 < 0 || x0 >= w) return;
    if (y0 > y1) std::swap(y0, y1);
    y0 = std::max<int64>(y0, 0);
    y1 = std::min<int64>(y1, h - 1);
    if (y1 - y0 + 1 >= kThinColumnRows && fThinColumns.size() < kMaxThinColumns) {
      fThinColumns.push_back(ThinColumn{static_cast<int32>(x0), static_cast<int32>(y0), static_cast<int32>(y1)});
      for (int64 y = y0, at = y0 * w + x0; y <= y1; ++y, at += w) px[at] = p;
      return;
    }
    uint16* const marks = fMarks.data();
    for (int64 y = y0, at = y0 * w + x0; y <= y1; ++y, at += w) {
      px[at] = p;
      marks[at >> kSegmentShift] = 1;
    }
    return;
  }

  const int64 dx = x1 - x0, dy = y1 - y0;
  const bool xMajor = std::llabs(dx) >= std::llabs(dy);
  // Major axis a, minor axis b.
  const int64 a0 = xMajor ? x0 : y0, b0 = xMajor ? y0 : x0;
  const int64 da = xMajor ? dx : dy, db = xMajor ? dy : dx;
  const int64 aSize = xMajor ? w : h, bSize = xMajor ? h : w;
  const int64 aStep = xMajor ? 1 : w, bStep = xMajor ? w : 1;
  const int64 n = std::llabs(da), sa = da > 0 ? 1 : -1;
  const int64 twoN = 2 * n;

  int64 ilo = 0, ihi = n;
  const bool inside = static_cast<uint64>(x0) < static_cast<uint64>(w) &&
                      static_cast<uint64>(x1) < static_cast<uint64>(w) &&
                      static_cast<uint64>(y0) < static_cast<uint64>(h) &&
                      static_cast<uint64>(y1) < static_cast<uint64>(h);
  if (!inside) {
    // Steps whose major coordinate is on the canvas...
    if (sa > 0) {
      ilo = std::max<int64>(ilo, -a0);
      ihi = std::min<int64>(ihi, aSize - 1 - a0);
    } else {
      ilo = std::max<int64>(ilo, a0 - (aSize - 1));
      ihi = std::min<int64>(ihi, a0);
    }
    // ... and whose minor coordinate is (it moves monotonically with i).
    if (db > 0) {
      ilo = std::max<int64>(ilo, ceil_div(-twoN * b0 - n, 2 * db));
      ihi = std::min<int64>(ihi, ceil_div(twoN * (bSize - b0) - n, 2 * db) - 1);
    } else {
      const int64 e = -db;
      ilo = std::max<int64>(ilo, floor_div(n - twoN * (bSize - b0), 2 * e) + 1);
      ihi = std::min<int64>(ihi, floor_div(n + twoN * b0, 2 * e));
    }
    if (ilo > ihi) return;
  }
  const int64 num = 2 * ilo * db + n;
  const int64 q = ilo == 0 ? 0 : floor_div(num, twoN);
  const int64 r = num - q * twoN;
  const int64 start = (a0 + sa * ilo) * aStep + (b0 + q) * bStep;
  // Along rows, runs of 2 to 33 pixels: mark the ends of each run. Steeper
  // lines change row (and segment) at nearly every step, flatter ones may
  // run past a whole segment; those mark every pixel.
  const int64 m = std::llabs(db);
  const bool runMarks = xMajor && 2 * m < n && n <= 32 * m;
  uint16* const marks = fMarks.data();
  const int64 count = ihi - ilo + 1;
  if (db > 0) {
    if (runMarks)
      walk_line<true, true>(px, marks, kSegmentShift, start, count, sa * aStep, bStep, r, 2 * db, twoN, p);
    else
      walk_line<true, false>(px, marks, kSegmentShift, start, count, sa * aStep, bStep, r, 2 * db, twoN, p);
  } else {
    if (runMarks)
      walk_line<false, true>(px, marks, kSegmentShift, start, count, sa * aStep, bStep, r, 2 * db, twoN, p);
    else
      walk_line<false, false>(px, marks, kSegmentShift, start, count, sa * aStep, bStep, r, 2 * db, twoN, p);
  }
}

void Canvas::FillPolygon(const BPoint* points, int32 count, pixel_t p) {
  if (!points || count <= 0 || fWidth == 0 || fHeight == 0) return;
  double ymin = points[0].y, ymax = points[0].y, xmin = points[0].x, xmax = points[0].x;
  for (int32 i = 0; i < count; ++i) {
    if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y)) return;
    ymin = std::min<double>(ymin, points[i].y);
    ymax = std::max<double>(ymax, points[i].y);
    xmin = std::min<double>(xmin, points[i].x);
    xmax = std::max<double>(xmax, points[i].x);
  }
  const int64 rowFirst = std::max<int64>(0, ceil_int(std::max(ymin, -1.0)));
  const int64 rowLast = std::min<int64>(fHeight - 1, floor_int(std::min<double>(ymax, fHeight)));
  if (rowFirst > rowLast) return;
  // Every pixel set has its centre within the corners' extent.
  MarkBox(std::max<int64>(0, ceil_int(std::max(xmin, -1.0))), rowFirst,
          std::min<int64>(fWidth - 1, floor_int(std::min<double>(xmax, fWidth))), rowLast);
  bool whole = true;
  for (int32 i = 0; i < count && whole; ++i)
    whole = is_whole(points[i].x) && is_whole(points[i].y);
  if (whole) {
    FillWholePolygon(points, count, rowFirst, rowLast, p);
    return;
  }
  if (fCrossings.size() < static_cast<size_t>(count)) fCrossings.resize(static_cast<size_t>(count));
  if (fEdges.size() < kEdgeSize * static_cast<size_t>(count)) fEdges.resize(kEdgeSize * static_cast<size_t>(count));
  double* const crossings = fCrossings.data();
  const double maxX = fWidth;

  // Each edge from its upper end (so that an edge shared by two polygons
  // crosses every row at the same x in both): up.x, up.y, down.y, the
  // changes in x and y, and 1 / the change in y. Horizontal edges keep the
  // smaller x, y, y and the larger x.
  double* const edges = fEdges.data();
  for (int32 i = 0; i < count; ++i) {
    const BPoint& e0 = points[i];
    const BPoint& e1 = points[i + 1 < count ? i + 1 : 0];
    double* const e = edges + kEdgeSize * i;
    if (e0.y == e1.y) {
      e[0] = std::min(e0.x, e1.x);
      e[1] = e0.y;
      e[2] = e0.y;
      e[3] = std::max(e0.x, e1.x);
      continue;
    }
    const BPoint& up = e0.y < e1.y ? e0 : e1;
    const BPoint& down = e0.y < e1.y ? e1 : e0;
    e[0] = up.x;
    e[1] = up.y;
    e[2] = down.y;
    e[3] = static_cast<double>(down.x) - up.x;
    e[4] = static_cast<double>(down.y) - up.y;
    e[5] = 1.0 / e[4];
  }

  // Fills the pixels whose centres lie in [x0, x1] on the row.
  auto fill_between = [&](pixel_t* rowPixels, double x0, double x1) {
    x0 = std::clamp(x0, -1.0, maxX);
    x1 = std::clamp(x1, -1.0, maxX);
    const int64 l = std::max<int64>(0, ceil_int(x0));
    const int64 r = std::min<int64>(fWidth - 1, floor_int(x1));
    if (l <= r) fill_run(rowPixels + l, r - l + 1, p);
  };

  for (int64 y = rowFirst; y <= rowLast; ++y) {
    const double yc = static_cast<double>(y);
    pixel_t* const rowPixels = RowStart(y);
    int32 nc = 0;
    for (int32 i = 0; i < count; ++i) {
      const double* const e = edges + kEdgeSize * i;
      if (e[1] == e[2]) {
        // A horizontal edge on this row is boundary along its whole length.
        if (e[1] == yc) fill_between(rowPixels, e[0], e[3]);
        continue;
      }
      if (yc < e[1] || yc > e[2]) continue;
      // The crossing is up.x + (yc - up.y) dx / dy. A multiplication by
      // 1 / dy stands in for the division; it is off by a few units in the
      // last place at most, which cannot matter unless the crossing lies
      // next to a pixel centre (or a clamp bound, also whole): then the
      // division decides.
      const double t = (yc - e[1]) * e[3];
      const double q = t * e[5];
      double x = e[0] + q;
      if (x > -2 && x < maxX + 1) {
        const double margin = (std::fabs(q) + std::fabs(x) + 1) * 0x1p-48;
        int64 column = floor_int(x);
        double below = x - static_cast<double>(column);
        if (below < margin || below > 1 - margin) {
          x = e[0] + t / e[4];
          column = floor_int(x);
          below = x - static_cast<double>(column);
        }
        // A pixel centre exactly on an edge is boundary (also at a lower
        // vertex, which the half-open count leaves out).
        if (below == 0 && column >= 0 && column < fWidth) rowPixels[column] = p;
      }
      if (yc < e[2]) crossings[nc++] = x;  // each edge counts on [top, bottom)
    }
    if (nc < 2) continue;
    if (nc == 2) {
      // Triangles and other convex shapes; their pair is compared in
      // registers (a sort reading back what was just stored stalls).
      const double c0 = crossings[0], c1 = crossings[1];
      if (c1 < c0)
        fill_between(rowPixels, c1, c0);
      else
        fill_between(rowPixels, c0, c1);
      continue;
    }
    if (nc <= 16) {
      for (int32 i = 1; i < nc; ++i)
        for (int32 j = i; j > 0 && crossings[j - 1] > crossings[j]; --j) std::swap(crossings[j - 1], crossings[j]);
    } else {
      std::sort(crossings, crossings + nc);
    }
    // Even-odd: between the first and second crossing, the third and fourth...
    for (int32 i = 0; i + 1 < nc; i += 2) fill_between(rowPixels, crossings[i], crossings[i + 1]);
  }
}

// Corners at whole numbers (Peaks' facets, squaretate's triangles): every
// crossing up.x + (y - up.y) dx / dy is a fraction with denominator dy,
// and the double the general way computes from it is whole exactly when
// the fraction is (otherwise the fraction is at least 1 / dy from a whole
// number, far more than the rounding). So the general way's pixels follow
// from the whole part and whether there is a remainder, which each edge
// steps from row to row in integers. A crossing is kept as
// 2 x whole part + (remainder != 0): in the order of the crossings, its
// ceiling (key + 1) >> 1, its floor key >> 1.
void Canvas::FillWholePolygon(const BPoint* points, int32 count, int64 rowFirst, int64 rowLast, pixel_t p) {
  constexpr size_t kSize = 8;  // up.x, up.y, down.y, dy, step, step remainder, quotient, remainder
  const size_t n = static_cast<size_t>(count);
  if (fWholeEdges.size() < kSize * n) fWholeEdges.resize(kSize * n);
  if (fKeys.size() < 3 * n) fKeys.resize(3 * n);
  int64* const edges = fWholeEdges.data();
  int64* const keys = fKeys.data();          // crossings of a row
  int64* const corners = keys + n;           // rows with a corner, in order
  int64* const active = keys + 2 * n;        // edges crossing the rows between two corners
  const int64 w = fWidth;
  for (int32 i = 0; i < count; ++i) {
    const BPoint& e0 = points[i];
    const BPoint& e1 = points[i + 1 < count ? i + 1 : 0];
    int64* const e = edges + kSize * i;
    corners[i] = static_cast<int64>(e0.y);
    if (e0.y == e1.y) {  // horizontal: smaller x, y, y, 0, larger x
      e[0] = static_cast<int64>(std::min(e0.x, e1.x));
      e[1] = e[2] = static_cast<int64>(e0.y);
      e[3] = 0;
      e[4] = static_cast<int64>(std::max(e0.x, e1.x));
      continue;
    }
    const BPoint& up = e0.y < e1.y ? e0 : e1;
    const BPoint& down = e0.y < e1.y ? e1 : e0;
    e[0] = static_cast<int64>(up.x);
    e[1] = static_cast<int64>(up.y);
    e[2] = static_cast<int64>(down.y);
    e[3] = e[2] - e[1];
    const int64 dx = static_cast<int64>(down.x) - e[0];
    e[4] = floor_div(dx, e[3]);
    e[5] = dx - e[4] * e[3];
    // Where it stands on its first row on the canvas.
    const int64 num = (std::max(e[1], rowFirst) - e[1]) * dx;
    e[6] = floor_div(num, e[3]);
    e[7] = num - e[6] * e[3];
  }
  std::sort(corners, corners + n);
  const size_t cornerCount = static_cast<size_t>(std::unique(corners, corners + n) - corners);

  // The crossing of edge e on this row, then e moved on to the next row.
  // A pixel centre on the edge is boundary (also at a lower vertex).
  auto cross = [&](int64* e, pixel_t* rowPixels) {
    const int64 x = e[0] + e[6];
    const bool remainder = e[7] != 0;
    e[6] += e[4];
    e[7] += e[5];
    if (e[7] >= e[3]) {
      e[7] -= e[3];
      e[6] += 1;
    }
    if (!remainder && x >= 0 && x < w) rowPixels[x] = p;
    return 2 * x + (remainder ? 1 : 0);
  };
  // Even-odd: between the first and second crossing, the third and fourth...
  auto fill_pairs = [&](pixel_t* rowPixels, int32 nc) {
    if (nc < 2) return;
    if (nc == 2) {
      if (keys[1] < keys[0]) std::swap(keys[0], keys[1]);
    } else if (nc <= 16) {
      for (int32 i = 1; i < nc; ++i)
        for (int32 j = i; j > 0 && keys[j - 1] > keys[j]; --j) std::swap(keys[j - 1], keys[j]);
    } else {
      std::sort(keys, keys + nc);
    }
    for (int32 i = 0; i + 1 < nc; i += 2) {
      const int64 l = std::max<int64>((keys[i] + 1) >> 1, 0), r = std::min<int64>(keys[i + 1] >> 1, w - 1);
      if (l <= r) fill_run(rowPixels + l, r - l + 1, p);
    }
  };

  size_t c = static_cast<size_t>(std::lower_bound(corners, corners + cornerCount, rowFirst) - corners);
  for (int64 y = rowFirst; y <= rowLast;) {
    if (c < cornerCount && corners[c] == y) {
      // A row with a corner: every edge is looked at.
      pixel_t* const rowPixels = RowStart(y);
      int32 nc = 0;
      for (int32 i = 0; i < count; ++i) {
        int64* const e = edges + kSize * i;
        if (e[3] == 0) {
          // A horizontal edge on this row is boundary along its whole length.
          if (e[1] == y) {
            const int64 l = std::max<int64>(e[0], 0), r = std::min<int64>(e[4], w - 1);
            if (l <= r) fill_run(rowPixels + l, r - l + 1, p);
          }
          continue;
        }
        if (y < e[1] || y > e[2]) continue;
        const int64 key = cross(e, rowPixels);
        if (y < e[2]) keys[nc++] = key;  // each edge counts on [top, bottom)
      }
      fill_pairs(rowPixels, nc);
      ++y;
      ++c;
      continue;
    }
    // The rows up to the next corner: the same edges cross each, and all
    // of them count.
    const int64 last = c < cornerCount ? std::min(rowLast, corners[c] - 1) : rowLast;
    int32 na = 0;
    for (int32 i = 0; i < count; ++i) {
      const int64* const e = edges + kSize * i;
      if (e[3] != 0 && e[1] < y && y < e[2]) active[na++] = i;
    }
    if (na == 2) {
      // A convex stretch, the usual case: the two edges' steps kept in
      // registers, the pair filled from the smaller crossing to the larger.
      int64* const ea = edges + kSize * static_cast<size_t>(active[0]);
      int64* const eb = edges + kSize * static_cast<size_t>(active[1]);
      int64 qa = ea[6], ra = ea[7], qb = eb[6], rb = eb[7];
      pixel_t* rowPixels = RowStart(y);
      for (; y <= last; ++y, rowPixels += w) {
        const int64 xa = ea[0] + qa, xb = eb[0] + qb;
        int64 ka = 2 * xa + (ra != 0 ? 1 : 0), kb = 2 * xb + (rb != 0 ? 1 : 0);
        if (ra == 0 && xa >= 0 && xa < w) rowPixels[xa] = p;
        if (rb == 0 && xb >= 0 && xb < w) rowPixels[xb] = p;
        qa += ea[4];
        ra += ea[5];
        if (ra >= ea[3]) {
          ra -= ea[3];
          qa += 1;
        }
        qb += eb[4];
        rb += eb[5];
        if (rb >= eb[3]) {
          rb -= eb[3];
          qb += 1;
        }
        if (kb < ka) std::swap(ka, kb);
        const int64 l = std::max<int64>((ka + 1) >> 1, 0), r = std::min<int64>(kb >> 1, w - 1);
        if (l <= r) fill_run(rowPixels + l, r - l + 1, p);
      }
      ea[6] = qa;
      ea[7] = ra;
      eb[6] = qb;
      eb[7] = rb;
      continue;
    }
    for (; y <= last; ++y) {
      pixel_t* const rowPixels = RowStart(y);
      for (int32 k = 0; k < na; ++k) keys[k] = cross(edges + kSize * static_cast<size_t>(active[k]), rowPixels);
      fill_pairs(rowPixels, na);
    }
  }
}

void Canvas::StrokePolygon(const BPoint* points, int32 count, bool closed, pixel_t p) {
  if (!points || count <= 0) return;
  // One bad point spoils the whole outline, as it does a filled polygon.
  for (int32 i = 0; i < count; ++i)
    if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y)) return;
  if (count == 1) {
    StrokeLine(points[0], points[0], p);
    return;
  }
  for (int32 i = 0; i + 1 < count; ++i) StrokeLine(points[i], points[i + 1], p);
  if (closed) StrokeLine(points[count - 1], points[0], p);
}

void Canvas::FillEllipse(BRect rect, pixel_t p) {
  if (!finite4(rect.left, rect.top, rect.right, rect.bottom)) return;
  if (rect.right < rect.left || rect.bottom < rect.top) return;
  if (fWidth == 0 || fHeight == 0) return;
  const int64 l = clamped_pixel_of(rect.left), t = clamped_pixel_of(rect.top);
  const int64 r = clamped_pixel_of(rect.right), b = clamped_pixel_of(rect.bottom);
  // In doubled coordinates (so that the centre is an integer): centre
  // (l + r, t + b), radii a2 = r - l + 1 and b2 = b - t + 1, both whole
  // pixel cells. Pixel (x, y) is in when X^2 b2^2 + Y^2 a2^2 <= a2^2 b2^2
  // with X = 2x - (l + r), Y = 2y - (t + b): exact integer arithmetic.
  __extension__ typedef __int128 wide;
  const int64 cx2 = l + r, cy2 = t + b;
  const int64 a2 = r - l + 1, b2 = b - t + 1;
  const wide aa = static_cast<wide>(a2) * a2, bb = static_cast<wide>(b2) * b2;
  const wide limit = aa * bb;
  const int64 y0 = std::max<int64>(t, 0), y1 = std::min<int64>(b, fHeight - 1);
  MarkBox(std::max<int64>(l, 0), y0, std::min<int64>(r, fWidth - 1), y1);
  for (int64 y = y0; y <= y1; ++y) {
    const int64 Y = 2 * y - cy2;
    const wide yTerm = static_cast<wide>(Y) * Y * aa;
    auto in = [&](int64 x) {
      const int64 X = 2 * x - cx2;
      return static_cast<wide>(X) * X * bb + yTerm <= limit;
    };
    // Estimate the right end, then settle it exactly.
    const double ratio = static_cast<double>(Y) / static_cast<double>(b2);
    const double half = static_cast<double>(a2) * std::sqrt(std::max(0.0, 1.0 - ratio * ratio));
    int64 xr = floor_int(std::min((static_cast<double>(cx2) + half) / 2, 2 * kReach));
    xr = std::clamp<int64>(xr, floor_div(cx2, 2), r);
    while (xr < r && in(xr + 1)) ++xr;
    while (2 * xr - cx2 >= 0 && !in(xr)) --xr;
    const int64 xl = cx2 - xr;  // the mirror image of the right end
    const int64 from = std::max<int64>(xl, 0), to = std::min<int64>(xr, fWidth - 1);
    if (from <= to) fill_run(RowStart(y) + from, to - from + 1, p);
  }
}

void Canvas::FillArc(BPoint c, float rx, float ry, float startDegrees, float spanDegrees, pixel_t p) {
  if (!finite4(c.x, c.y, rx, ry) || !std::isfinite(startDegrees) || !std::isfinite(spanDegrees)) return;
  if (std::fabs(c.x) > kReach || std::fabs(c.y) > kReach) return;
  if (fWidth == 0 || fHeight == 0) return;
  const int64 cx = pixel_of(c.x), cy = pixel_of(c.y);
  const double radX = std::fabs(static_cast<double>(rx)), radY = std::fabs(static_cast<double>(ry));
  const double rxx = radX * radX, ryy = radY * radY, both = rxx * ryy;
  // Pixel at offset (dx, dy) from the centre pixel lies in the ellipse.
  auto inEllipse = [&](double dx, double dy) {
    return std::fabs(dx) <= radX && std::fabs(dy) <= radY && dx * dx * ryy + dy * dy * rxx <= both;
  };

  // The slice runs from a0 over sweep degrees, counter-clockwise with y up.
  const double span = spanDegrees;
  const double sweep = std::fabs(span);
  const bool full = sweep >= 360.0;
  const double a0 = reduce_degrees(span >= 0 ? static_cast<double>(startDegrees)
                                             : static_cast<double>(startDegrees) + span);
  const double a1 = reduce_degrees(a0 + sweep);
  double u0x, u0y, u1x, u1y;
  direction(a0, u0x, u0y);
  direction(a1, u1x, u1y);
  const bool ray = !full && a0 == a1;  // a span too small to turn at all
  const bool reflex = !full && !ray && sweep > 180.0;

  // Rows and columns on the canvas, as offsets from the centre.
  const int64 rowReach = floor_int(std::min(radY, 4 * kReach));
  int64 dyFirst = std::max<int64>(-cy, -rowReach);
  int64 dyLast = std::min<int64>(fHeight - 1 - cy, rowReach);
  const int64 dxFirst = -cx, dxLast = fWidth - 1 - cx;
  const int64 reach = std::max<int64>(std::llabs(dxFirst), std::llabs(dxLast));
  // When the ellipse takes in the whole canvas (the circle erasers' do),
  // every row of it is whole. The test is monotone in |dx| and |dy|, so the
  // corner farthest out decides for every pixel.
  const int64 rowSpread = std::max<int64>(cy, fHeight - 1 - cy);
  const bool coversCanvas = inEllipse(static_cast<double>(reach), static_cast<double>(rowSpread));
  if (full && coversCanvas) MarkPlainFill(p, false);

  // A slice of at most half a turn lies between the rows of its corners
  // (the centre and where its rays meet the ellipse) and of the ellipse's
  // top or bottom if it takes them in. A row to spare on each side keeps
  // rounding out of it; the rows themselves are decided pixel by pixel.
  if (!full && !reflex && radX > 0 && radY > 0) {
    auto rimY = [&](double ux, double uy) { return uy / std::sqrt(ux * ux / rxx + uy * uy / ryy); };
    auto within = [&](double a) {
      double d = a - a0;
      if (d < 0) d += 360.0;
      return d <= sweep;
    };
    const double r0 = rimY(u0x, u0y), r1 = rimY(u1x, u1y);
    const double top = within(90.0) ? radY : std::max({0.0, r0, r1});
    const double bottom = within(270.0) ? -radY : std::min({0.0, r0, r1});
    dyFirst = std::max<int64>(dyFirst, floor_int(std::max(-top, -4 * kReach)) - 1);
    dyLast = std::min<int64>(dyLast, ceil_int(std::min(-bottom, 4 * kReach)) + 1);
  }

  int64 markBand = -1, markTop = INT64_MAX, markBottom = -1, markLeft = INT64_MAX, markRight = -1;
  auto flush = [&] {
    if (markBand >= 0) MarkBox(markLeft, markTop, markRight, markBottom);
    markTop = markLeft = INT64_MAX;
    markBottom = markRight = -1;
  };
  const double inverseU0y = u0y != 0 ? 1 / u0y : 0, inverseU1y = u1y != 0 ? 1 / u1y : 0;
  const double inverseMinusU0x = u0x != 0 ? -1 / u0x : 0;
  for (int64 dy = dyFirst; dy <= dyLast; ++dy) {
    const double fdy = static_cast<double>(dy);
    // Half width of the ellipse on this row: estimate, then settle exactly.
    int64 half = reach;
    if (!coversCanvas) {
      const double est = radY > 0 ? radX * std::sqrt(std::max(0.0, 1.0 - (fdy * fdy) / ryy)) : radX;
      half = floor_int(std::min(est, static_cast<double>(reach)));
      while (half < reach && inEllipse(static_cast<double>(half + 1), fdy)) ++half;
      while (half >= 0 && !inEllipse(static_cast<double>(half), fdy)) --half;
      if (half < 0) continue;
    }
    const Span row = {std::max<int64>(-half, dxFirst), std::min<int64>(half, dxLast)};
    if (row.lo > row.hi) continue;
    pixel_t* const rowPixels = this->RowStart(cy + dy) + cx;
    auto fill = [&](Span s) {
      if (s.lo <= s.hi) {
        fill_run(rowPixels + s.lo, s.hi - s.lo + 1, p);
        // Marked a band of tile rows at a time, from the leftmost pixel
        // filled in it to the rightmost.
        const int64 band = (cy + dy) >> kTileRowShift;
        if (band != markBand) flush();
        markBand = band;
        markTop = std::min(markTop, cy + dy);
        markBottom = std::max(markBottom, cy + dy);
        markLeft = std::min(markLeft, cx + s.lo);
        markRight = std::max(markRight, cx + s.hi);
      }
    };
    if (full) {
      fill(row);
      continue;
    }
    // The pixel's direction is v = (dx, -dy). It lies on the left of a ray
    // u (counter-clockwise from it) when cross(u, v) = ux vy - uy dx >= 0.
    const double vy = -fdy;
    const Span s0 = side_span(row.lo, row.hi, u0x * vy, u0y, inverseU0y, +1);  // not clockwise of the start
    const Span s1 = side_span(row.lo, row.hi, u1x * vy, u1y, inverseU1y, -1);  // not counter-clockwise of the end
    if (ray) {
      // On the ray's line and on its forward side: u . v >= 0.
      fill(intersect(intersect(s0, s1), side_span(row.lo, row.hi, u0y * vy, -u0x, inverseMinusU0x, +1)));
    } else if (!reflex) {
      fill(intersect(s0, s1));
    } else if (s0.lo > s0.hi || s1.lo > s1.hi || s0.hi + 1 < s1.lo || s1.hi + 1 < s0.lo) {
      // More than half a turn: everything but the open wedge from the end
      // round to the start, in up to two pieces.
      fill(s0);
      fill(s1);
    } else {
      fill({std::min(s0.lo, s1.lo), std::max(s0.hi, s1.hi)});
    }
  }
  flush();
}

}  // namespace umbra
