// Pie slices: which pixels a slice takes, and that slices side by side tile
// their ellipse without a gap and without a pixel outside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>

#include "Canvas.h"
#include "canvas_test_helpers.h"

namespace umbra::test {
namespace {

// Offsets from the centre pixel, with dy growing down the screen.
using Region = std::function<bool(int32 dx, int32 dy)>;

PixelSet expected_set(int32 w, int32 h, int32 cx, int32 cy, const Region& in) {
  PixelSet s;
  for (int32 y = 0; y < h; ++y)
    for (int32 x = 0; x < w; ++x)
      if (in(x - cx, y - cy)) s.emplace(x, y);
  return s;
}

bool in_circle(int32 dx, int32 dy, int32 r) { return dx * dx + dy * dy <= r * r; }

TEST(CanvasArc, SlicesTakeThePixelsInTheirAngles) {
  struct Case {
    float start, span;
    Region in;  // besides lying in the circle of radius 4
  } cases[] = {
      {0, 360, [](int32, int32) { return true; }},
      {123, -360, [](int32, int32) { return true; }},
      {10, 720, [](int32, int32) { return true; }},
      // Angles count counter-clockwise on screen (up is positive).
      {0, 90, [](int32 dx, int32 dy) { return dx >= 0 && dy <= 0; }},
      {0, -90, [](int32 dx, int32 dy) { return dx >= 0 && dy >= 0; }},
      {90, 90, [](int32 dx, int32 dy) { return dx <= 0 && dy <= 0; }},
      {360, 90, [](int32 dx, int32 dy) { return dx >= 0 && dy <= 0; }},
      {-270, 90, [](int32 dx, int32 dy) { return dx <= 0 && dy <= 0; }},
      {45, 90, [](int32 dx, int32 dy) { return -dy >= std::abs(dx); }},
      {0, 180, [](int32, int32 dy) { return dy <= 0; }},
      {270, 180, [](int32 dx, int32) { return dx >= 0; }},
      {0, 270, [](int32 dx, int32 dy) { return !(dx > 0 && dy > 0); }},
      {90, -270, [](int32 dx, int32 dy) { return !(dx < 0 && dy < 0); }},
      // A slice that does not turn is its ray (and the centre).
      {0, 0, [](int32 dx, int32 dy) { return dy == 0 && dx >= 0; }},
      {90, 0, [](int32 dx, int32 dy) { return dx == 0 && dy <= 0; }},
      {225, 0, [](int32 dx, int32 dy) { return dx == -dy && dx <= 0; }},
      // A narrow slice holds the centre and the pixels of its start ray.
      {180, 1, [](int32 dx, int32 dy) { return dy == 0 && dx <= 0; }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "start " << k.start << " span " << k.span);
    Canvas c = blank(11, 11);
    c.FillArc(BPoint(5, 5), 4, 4, k.start, k.span, kInk);
    const PixelSet want =
        expected_set(11, 11, 5, 5, [&](int32 dx, int32 dy) { return in_circle(dx, dy, 4) && k.in(dx, dy); });
    EXPECT_EQ(inked(c), want);
  }
}

TEST(CanvasArc, EllipseRadiiAndCentreRounding) {
  Canvas c = blank(13, 9);
  // The centre names a pixel as every coordinate does: (6.4, 3.6) is (6, 4).
  c.FillArc(BPoint(6.4f, 3.6f), 5, 3, 0, 360, kInk);
  EXPECT_EQ(inked(c), expected_set(13, 9, 6, 4, [](int32 dx, int32 dy) {
              return dx * dx * 9 + dy * dy * 25 <= 225;
            }));
  // Radius 0 leaves the centre pixel; one radius 0 a segment.
  c = blank(5, 5);
  c.FillArc(BPoint(2, 2), 0, 0, 30, 40, kInk);
  EXPECT_EQ(picture(c), rows({".....", ".....", "..#..", ".....", "....."}));
  c = blank(5, 5);
  c.FillArc(BPoint(2, 2), 0, 2, 0, 360, kInk);
  EXPECT_EQ(picture(c), rows({"..#..", "..#..", "..#..", "..#..", "..#.."}));
  // Negative radii count as their size.
  Canvas neg = blank(11, 11), pos = blank(11, 11);
  neg.FillArc(BPoint(5, 5), -4, -3, 20, 100, kInk);
  pos.FillArc(BPoint(5, 5), 4, 3, 20, 100, kInk);
  EXPECT_EQ(picture(neg), picture(pos));
}

// The way the circle erasers clear a view: sectors from a random start, in
// 64ths of a degree, in either direction, of radius max(W, H).
TEST(CanvasArc, AdjacentSectorsTileTheCircle) {
  srandom(3);
  for (int run = 0; run < 12; ++run) {
    const int32 w = 30 + random() % 40, h = 20 + random() % 40;
    const int32 wExt = w - 1, hExt = h - 1, radius = std::max(wExt, hExt);
    const int32 start = random() % 23040;
    const bool negative = random() & 1;
    const int32 sectors = run % 2 ? 64 : 240;  // 5.625 or 1.5 degrees
    const int32 step = 23040 / sectors;
    const BPoint centre(wExt / 2, hExt / 2);
    Canvas all = blank(w, h);
    int64 centreHits = 0;
    for (int32 i = 0; i < sectors; ++i) {
      const int32 a = negative ? 23040 - i * step : i * step;
      const float s = static_cast<float>((start + a) % 23040) * 0.015625f;
      const float span = (negative ? -step : step) * 0.015625f;
      Canvas one = blank(w, h);
      one.FillArc(centre, radius, radius, s, span, kInk);
      all.FillArc(centre, radius, radius, s, span, kInk);
      centreHits += one.at(wExt / 2, hExt / 2) != kPaper;
    }
    SCOPED_TRACE(testing::Message() << w << "x" << h << " start " << start << (negative ? " cw" : " ccw"));
    EXPECT_EQ(inked(all).size(), static_cast<size_t>(w) * h);
    EXPECT_EQ(centreHits, sectors);
  }
}

// Slices with arbitrary cut angles fill exactly the ellipse: no gap between
// neighbours, nothing outside.
TEST(CanvasArc, RandomSlicesCoverExactlyTheEllipse) {
  srandom(4);
  for (int run = 0; run < 30; ++run) {
    const float rx = 3 + random() % 15, ry = 3 + random() % 15;
    const int32 cuts = 2 + random() % 12;
    std::vector<int32> at(static_cast<size_t>(cuts));
    for (int32& a : at) a = random() % 23040;
    std::sort(at.begin(), at.end());
    Canvas c = blank(41, 41);
    for (int32 i = 0; i < cuts; ++i) {
      const int32 from = at[static_cast<size_t>(i)];
      const int32 to = i + 1 < cuts ? at[static_cast<size_t>(i + 1)] : at[0] + 23040;
      c.FillArc(BPoint(20, 20), rx, ry, from * 0.015625f, (to - from) * 0.015625f, kInk);
    }
    const PixelSet want = expected_set(41, 41, 20, 20, [&](int32 dx, int32 dy) {
      return dx * dx * ry * ry + dy * dy * rx * rx <= rx * rx * ry * ry;
    });
    EXPECT_EQ(inked(c), want) << "radii " << rx << " " << ry << " cuts " << cuts;
  }
}

TEST(CanvasArc, SlicesOfOneCircleNeverLeaveIt) {
  srandom(8);
  for (int i = 0; i < 100; ++i) {
    const float start = (random() % 72000) / 100.0f - 360, span = (random() % 144000) / 100.0f - 720;
    Canvas c = blank(21, 21);
    c.FillArc(BPoint(10, 10), 7, 7, start, span, kInk);
    for (const auto& [x, y] : inked(c)) EXPECT_TRUE(in_circle(x - 10, y - 10, 7)) << start << " " << span;
    EXPECT_NE(c.at(10, 10), kPaper);
  }
}

TEST(CanvasArc, HugeAndHostileArguments) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  Canvas c = blank(8, 8);
  c.FillArc(BPoint(kNaN, 3), 4, 4, 0, 90, kInk);
  c.FillArc(BPoint(3, 3), kInf, 4, 0, 90, kInk);
  c.FillArc(BPoint(3, 3), 4, 4, kNaN, 90, kInk);
  c.FillArc(BPoint(3, 3), 4, 4, 0, -kInf, kInk);
  c.FillArc(BPoint(3e30f, 3), 1e30f, 1e30f, 0, 360, kInk);
  EXPECT_TRUE(inked(c).empty());
  // A vast radius clips to the canvas: the quarter up and right of the
  // bottom-left pixel is the whole canvas.
  c.FillArc(BPoint(0, 7), 1e30f, 1e30f, 0, 90, kInk);
  EXPECT_EQ(inked(c).size(), 64u);
  c = blank(8, 8);
  c.FillArc(BPoint(0, 7), 3e38f, 3e38f, 1e30f, 1e-30f, kInk);  // a ray, somewhere
  EXPECT_NE(c.at(0, 7), kPaper);
}

}  // namespace
}  // namespace umbra::test
