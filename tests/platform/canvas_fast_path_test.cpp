// The canvas's quick ways give what its rules say: the coordinate rounding
// done with a biased conversion, the inline point, neighbour-line and small
// rectangle cases, polygon crossings found by multiplying by the inverse,
// whole rows of an ellipse that covers the canvas, and enlarged rows copied
// from the row above.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "Canvas.h"
#include "canvas_test_helpers.h"

namespace umbra::test {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr uint32 kFarOff = (1u << 31) - (1u << 20);

// floor(v + 1/2) without rounding: floor and fraction of a float are exact.
double exact_pixel(float v) {
  const double f = std::floor(static_cast<double>(v));
  return f + (static_cast<double>(v) - f >= 0.5 ? 1 : 0);
}

// Half-integers and their neighbouring floats, the sides of a canvas, the
// ends of the conversion's range, and what is not a number at all.
std::vector<float> tricky_coordinates() {
  std::vector<float> out = {0.0f, -0.0f, 1e-30f, -1e-30f, 1e-45f, 0.49999997f, 0.49999994f, 3.4999998f,
                            kNaN, kInf, -kInf, 1e30f, -1e30f, 3e38f, -3e38f};
  for (float half = -20.5f; half <= 20.5f; half += 1) {
    float up = half, down = half;
    out.push_back(half);
    for (int32 i = 0; i < 3; ++i) {
      up = std::nextafter(up, kInf);
      down = std::nextafter(down, -kInf);
      out.push_back(up);
      out.push_back(down);
    }
  }
  for (double big : {16383.5, 16384.0, 1048575.5, 1048576.0, 1048576.5, 2147483647.0, 2147483648.0,
                     4294967296.0, 16777216.0}) {
    for (double sign : {1.0, -1.0}) {
      const float v = static_cast<float>(sign * big);
      out.push_back(v);
      out.push_back(std::nextafter(v, kInf));
      out.push_back(std::nextafter(v, -kInf));
    }
  }
  return out;
}

TEST(CanvasFastPath, PixelIndexIsTheRoundedCoordinateOrFarOff) {
  for (float v : tricky_coordinates()) {
    SCOPED_TRACE(testing::Message() << "v = " << v);
    const uint32 got = pixel_index(v);
    const uint64 pair = pixel_index_pair(BPoint(v, 2.5f));
    EXPECT_EQ(static_cast<uint32>(pair), got);
    EXPECT_EQ(pair >> 32, 3u);
    const double want = std::isnan(v) ? -1 : exact_pixel(v);
    if (want >= 0 && want < kFarOff)
      EXPECT_EQ(got, static_cast<uint32>(want));
    else
      EXPECT_GE(got, kFarOff);
  }
}

// Points and lines between neighbouring pixels, partly or wholly off the
// canvas too: exactly the end pixels that are on it.
TEST(CanvasFastPath, PointsAndNeighbourLinesSetTheirEndPixels) {
  std::vector<float> coords = tricky_coordinates();
  for (float v = -2.0f; v <= 8.0f; v += 0.25f) coords.push_back(v);
  srandom(11);
  constexpr int32 kW = 7, kH = 5;
  auto on = [](double px, double py) { return px >= 0 && px < kW && py >= 0 && py < kH; };
  for (int32 i = 0; i < 20000; ++i) {
    const BPoint a(coords[random() % coords.size()], coords[random() % coords.size()]);
    // The other end: the same point, or one nudged by up to a pixel and a half.
    BPoint b = a;
    if (random() % 4 != 0) {
      b.x += static_cast<float>(static_cast<int32>(random() % 7) - 3) * 0.5f;
      b.y += static_cast<float>(static_cast<int32>(random() % 7) - 3) * 0.5f;
    }
    const double ax = exact_pixel(a.x), ay = exact_pixel(a.y), bx = exact_pixel(b.x), by = exact_pixel(b.y);
    const bool finite = std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(b.x) && std::isfinite(b.y);
    if (!finite || std::fabs(bx - ax) > 1 || std::fabs(by - ay) > 1) continue;  // longer lines: other tests
    SCOPED_TRACE(testing::Message() << a.x << "," << a.y << " - " << b.x << "," << b.y);
    Canvas c = blank(kW, kH);
    c.StrokeLine(a, b, kInk);
    PixelSet want;
    if (on(ax, ay)) want.emplace(static_cast<int32>(ax), static_cast<int32>(ay));
    if (on(bx, by)) want.emplace(static_cast<int32>(bx), static_cast<int32>(by));
    ASSERT_EQ(inked(c), want);
  }
}

TEST(CanvasFastPath, SmallRectsFillTheirRoundedEdges) {
  srandom(12);
  constexpr int32 kW = 9, kH = 6;
  const float pick[] = {-1.5f, -0.5f, -0.49999997f, 0, 0.5f, 1.49999988f, 2.5f, 3.25f, 5.5f, 5.5000005f, 7.5f,
                        8.49999905f, 8.5f, 9, 12.5f, 30.5f, kNaN, kInf, -kInf};
  for (int32 i = 0; i < 20000; ++i) {
    const BRect r(pick[random() % std::size(pick)], pick[random() % std::size(pick)],
                  pick[random() % std::size(pick)], pick[random() % std::size(pick)]);
    SCOPED_TRACE(testing::Message() << r.left << " " << r.top << " " << r.right << " " << r.bottom);
    Canvas c = blank(kW, kH);
    c.FillRect(r, kInk);
    PixelSet want;
    const bool finite = std::isfinite(r.left) && std::isfinite(r.top) && std::isfinite(r.right) &&
                        std::isfinite(r.bottom);
    if (finite && r.left <= r.right && r.top <= r.bottom) {
      for (int32 y = 0; y < kH; ++y)
        for (int32 x = 0; x < kW; ++x)
          if (x >= exact_pixel(r.left) && x <= exact_pixel(r.right) && y >= exact_pixel(r.top) &&
              y <= exact_pixel(r.bottom))
            want.emplace(x, y);
    }
    ASSERT_EQ(inked(c), want);
  }
}

// The rule with every crossing found by the division: a pixel is in when
// its centre is on an edge or has an odd number of crossings (each edge
// counting on [top, bottom)) to its left, on its row.
PixelSet polygon_by_division(const std::vector<BPoint>& p, int32 w, int32 h) {
  PixelSet s;
  for (int32 y = 0; y < h; ++y) {
    const double yc = y;
    std::vector<double> crossings;
    std::vector<std::pair<double, double>> boundary;
    for (size_t i = 0; i < p.size(); ++i) {
      const BPoint& e0 = p[i];
      const BPoint& e1 = p[(i + 1) % p.size()];
      if (e0.y == e1.y) {
        if (e0.y == yc) boundary.emplace_back(std::min(e0.x, e1.x), std::max(e0.x, e1.x));
        continue;
      }
      const BPoint& up = e0.y < e1.y ? e0 : e1;
      const BPoint& down = e0.y < e1.y ? e1 : e0;
      if (yc < up.y || yc > down.y) continue;
      const double x = up.x + (yc - up.y) * (static_cast<double>(down.x) - up.x) / (static_cast<double>(down.y) - up.y);
      if (yc < down.y) crossings.push_back(x);
      boundary.emplace_back(x, x);
    }
    for (int32 x = 0; x < w; ++x) {
      bool in = false;
      for (const auto& [l, r] : boundary) in = in || (x >= l && x <= r);
      int32 left = 0;
      for (double c : crossings) left += c < x;
      if (in || left % 2 == 1) s.emplace(x, y);
    }
  }
  return s;
}

TEST(CanvasFastPath, PolygonCrossingsMatchTheDivision) {
  // Edges whose crossings land on pixel centres where a multiplication by
  // 1 / dy misses the whole number the division gives (49 x (1 / 49) is not
  // 1 in double).
  std::vector<std::pair<int32, int32>> misses;
  for (int32 dy = 2; dy < 80; ++dy)
    for (int32 dx = -40; dx <= 40; ++dx)
      for (int32 j = 1; j < dy; ++j) {
        const double t = static_cast<double>(j) * dx;
        if ((j * dx) % dy == 0 && t * (1.0 / dy) != t / dy) {
          misses.emplace_back(dx, dy);
          break;
        }
      }
  ASSERT_FALSE(misses.empty());

  srandom(13);
  constexpr int32 kW = 64, kH = 90;
  for (int32 i = 0; i < 4000; ++i) {
    // Whole and half coordinates put many crossings on pixel centres; the
    // others fall anywhere.
    const int32 kind = i % 4;
    std::vector<BPoint> p(static_cast<size_t>(3 + random() % 4));
    for (BPoint& q : p) {
      const float x = static_cast<float>(random() % 76) - 6, y = static_cast<float>(random() % 102) - 6;
      if (kind == 0) q = BPoint(x, y);
      if (kind == 1) q = BPoint(x / 2 + 10, y / 2 + 8);
      if (kind == 2) q = BPoint(x + static_cast<float>(random() % 1000) / 1000, y + static_cast<float>(random() % 1000) / 997);
    }
    if (kind == 3) {
      // A triangle with two such edges from a whole corner.
      const auto [dx0, dy0] = misses[random() % misses.size()];
      const auto [dx1, dy1] = misses[random() % misses.size()];
      const float x = static_cast<float>(20 + random() % 24), y = static_cast<float>(random() % 10);
      p = {BPoint(x, y), BPoint(x + dx0, y + dy0), BPoint(x + dx1, y + dy1)};
    }
    Canvas c = blank(kW, kH);
    c.FillPolygon(p.data(), static_cast<int32>(p.size()), kInk);
    ASSERT_EQ(inked(c), polygon_by_division(p, kW, kH)) << "polygon " << i;
  }
}

// An ellipse over the whole canvas fills whole rows without working out
// their ends; its slices must be the pixels that a canvas it does not cover
// gives at the same offsets from the centre.
TEST(CanvasFastPath, SlicesOfAnEllipseCoveringTheCanvas) {
  srandom(14);
  constexpr int32 kW = 30, kH = 20;
  for (int32 i = 0; i < 400; ++i) {
    const BPoint centre(static_cast<float>(random() % kW), static_cast<float>(random() % kH));
    const float r = 40 + static_cast<float>(random() % 20), ry = i % 2 ? r : r * 0.9f;
    const float start = static_cast<float>(random() % 3600) / 10 - 180;
    const float span = static_cast<float>(static_cast<int32>(random() % 7400) - 3700) / 10;
    Canvas small = blank(kW, kH), large = blank(kW + 200, kH + 200);
    small.FillArc(centre, r, ry, start, span, kInk);
    large.FillArc(centre, r, ry, start, span, kInk);
    PixelSet want;
    for (const auto& [x, y] : inked(large))
      if (x < kW && y < kH) want.emplace(x, y);
    ASSERT_EQ(inked(small), want) << "arc " << i << ": " << start << " over " << span;
  }
}

TEST(CanvasFastPath, EnlargedRowsAreTheNearestSourceRows) {
  std::vector<pixel_t> source(5 * 3);
  for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<pixel_t>(i + 1);
  for (const BRect dst : {BRect(0, 0, 19, 13), BRect(-3, -2, 17, 11), BRect(2, 1, 8, 13)}) {
    Canvas c = blank(20, 14);
    c.DrawPixels(source.data(), 5, 3, 5, BRect(0, 0, 4, 2), dst);
    const int32 l = static_cast<int32>(dst.left), t = static_cast<int32>(dst.top);
    const int32 dw = static_cast<int32>(dst.right) - l + 1, dh = static_cast<int32>(dst.bottom) - t + 1;
    for (int32 y = 0; y < 14; ++y)
      for (int32 x = 0; x < 20; ++x) {
        const bool inside = x >= l && x < l + dw && y >= t && y < t + dh;
        const int32 sx = (2 * (x - l) + 1) * 5 / (2 * dw), sy = (2 * (y - t) + 1) * 3 / (2 * dh);
        const pixel_t want = inside ? (source[static_cast<size_t>(sy * 5 + sx)] | pack_opaque({0, 0, 0, 0})) : kPaper;
        ASSERT_EQ(c.at(x, y), want) << x << "," << y;
      }
  }
}

}  // namespace
}  // namespace umbra::test
