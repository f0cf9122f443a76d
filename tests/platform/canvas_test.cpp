// The canvas's pixel rules: rounding, rectangles, lines, polygons, ellipses,
// clipping and hostile coordinates.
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

TEST(CanvasBasics, StartsOpaqueBlackAndClampsItsSize) {
  Canvas c(3, 2);
  EXPECT_EQ(c.width(), 3);
  EXPECT_EQ(c.height(), 2);
  for (int32 y = 0; y < 2; ++y)
    for (int32 x = 0; x < 3; ++x) EXPECT_EQ(unpack(c.at(x, y)), (rgb_color{0, 0, 0, 255}));

  Canvas empty(-4, 7);
  EXPECT_EQ(empty.width(), 0);
  // Every drawing call on an empty canvas is harmless.
  empty.FillRect(BRect(0, 0, 10, 10), kInk);
  empty.StrokeLine(BPoint(0, 0), BPoint(5, 5), kInk);
  empty.FillArc(BPoint(0, 0), 5, 5, 0, 360, kInk);
  empty.FillEllipse(BRect(0, 0, 4, 4), kInk);
  const BPoint tri[3] = {{0, 0}, {4, 0}, {0, 4}};
  empty.FillPolygon(tri, 3, kInk);
  empty.CopyBits(BRect(0, 0, 3, 3), BRect(1, 1, 4, 4));

  Canvas wide(20000, 1);
  EXPECT_EQ(wide.width(), 16384);
}

TEST(CanvasBasics, ColoursAreDrawnOpaque) {
  Canvas c = blank(2, 1);
  c.FillRect(BRect(0, 0, 1, 0), pack_opaque(rgb_color{10, 20, 30, 0}));
  EXPECT_EQ(unpack(c.at(1, 0)), (rgb_color{10, 20, 30, 255}));
}

// A float coordinate names the pixel floor(v + 0.5), exactly, also for the
// float just below one half.
TEST(CanvasRounding, CoordinateNamesPixelFloorOfVPlusHalf) {
  struct Case {
    float x, y;
    int32 px, py;
  } cases[] = {
      {0, 0, 0, 0},          {0.49999997f, 0.5f, 0, 1}, {-0.5f, 2.5f, 0, 3}, {1.5f, -0.5f, 2, 0},
      {3.4999998f, 3.5f, 3, 4}, {-0.50001f, 1, -1, 1},    {4.5f, 4.4999995f, 5, 4},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.x << ", " << k.y);
    Canvas c = blank(6, 6);
    c.StrokeLine(BPoint(k.x, k.y), BPoint(k.x, k.y), kInk);
    PixelSet expected;
    if (k.px >= 0 && k.px < 6 && k.py >= 0 && k.py < 6) expected.emplace(k.px, k.py);
    EXPECT_EQ(inked(c), expected);
  }
}

TEST(CanvasRect, EdgesAreInclusiveAndRounded) {
  struct Case {
    BRect r;
    const char* picture;
  } cases[] = {
      {BRect(1, 1, 3, 2), ".....\n.###.\n.###.\n"},
      {BRect(0, 0, 4, 2), "#####\n#####\n#####\n"},
      {BRect(2, 1, 2, 1), ".....\n..#..\n.....\n"},
      // Edges round: 0.4 -> 0, 0.6 -> 1, 2.5 -> 3, 1.49 -> 1.
      {BRect(0.4f, 0.6f, 2.5f, 1.49f), ".....\n####.\n.....\n"},
      // Right of left or below top: nothing, even where both round alike.
      {BRect(3, 0, 2, 2), ".....\n.....\n.....\n"},
      {BRect(2.2f, 0, 2.1f, 2), ".....\n.....\n.....\n"},
      // Partly and wholly off the canvas.
      {BRect(-10, -10, 1, 0), "##...\n.....\n.....\n"},
      {BRect(3, 2, 1e30f, 1e30f), ".....\n.....\n...##\n"},
      {BRect(5, 0, 9, 2), ".....\n.....\n.....\n"},
      {BRect(-1e30f, -1e30f, 1e30f, 1e30f), "#####\n#####\n#####\n"},
      {BRect(kNaN, 0, 4, 2), ".....\n.....\n.....\n"},
      {BRect(0, 0, kInf, 2), ".....\n.....\n.....\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.r.left << " " << k.r.top << " " << k.r.right << " " << k.r.bottom);
    Canvas c = blank(5, 3);
    c.FillRect(k.r, kInk);
    EXPECT_EQ(picture(c), k.picture);
  }
}

TEST(CanvasRect, FullViewRectCoversExactlyTheView) {
  Canvas c = blank(640, 480);
  c.FillRect(BRect(0, 0, 639, 479), kInk);
  EXPECT_EQ(inked(c).size(), 640u * 480u);
}

TEST(CanvasRect, StrokeRectIsTheOnePixelOutline) {
  struct Case {
    BRect r;
    const char* picture;
  } cases[] = {
      {BRect(1, 1, 5, 4), ".......\n.#####.\n.#...#.\n.#...#.\n.#####.\n.......\n"},
      {BRect(1, 1, 2, 2), ".......\n.##....\n.##....\n.......\n.......\n.......\n"},
      {BRect(2, 3, 2, 3), ".......\n.......\n.......\n..#....\n.......\n.......\n"},
      {BRect(0, 2, 6, 2), ".......\n.......\n#######\n.......\n.......\n.......\n"},
      {BRect(3, 0, 3, 5), "...#...\n...#...\n...#...\n...#...\n...#...\n...#...\n"},
      // Only the parts of the outline on the canvas.
      {BRect(-2, -2, 3, 2), "...#...\n...#...\n####...\n.......\n.......\n.......\n"},
  };
  for (const Case& k : cases) {
    Canvas c = blank(7, 6);
    c.StrokeRect(k.r, kInk);
    EXPECT_EQ(picture(c), k.picture);
  }
}

TEST(CanvasLine, ExactPixelsOfSlopedLines) {
  struct Case {
    BPoint a, b;
    int32 w, h;
    const char* picture;
  } cases[] = {
      {{0, 0}, {7, 3}, 8, 4, "##......\n..##....\n....##..\n......##\n"},
      {{1, 0}, {3, 6}, 5, 7, ".#...\n.#...\n..#..\n..#..\n..#..\n...#.\n...#.\n"},
      // An exact half rounds towards the larger coordinate, whichever way
      // the line is drawn.
      {{0, 0}, {2, 1}, 3, 2, "#..\n.##\n"},
      {{2, 1}, {0, 0}, 3, 2, "#..\n.##\n"},
      {{0, 0}, {3, 3}, 4, 4, "#...\n.#..\n..#.\n...#\n"},
      {{3, 0}, {0, 3}, 4, 4, "...#\n..#.\n.#..\n#...\n"},
      {{0.4f, 2.6f}, {3.5f, 2.5f}, 4, 4, "....\n....\n....\n####\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.a.x << "," << k.a.y << " -> " << k.b.x << "," << k.b.y);
    Canvas c = blank(k.w, k.h);
    c.StrokeLine(k.a, k.b, kInk);
    EXPECT_EQ(picture(c), k.picture);
  }
}

// Random lines: both ends drawn, one pixel per step along the major axis,
// 8-connected, the same set in both directions.
TEST(CanvasLine, PropertiesOfRandomLines) {
  srandom(11);
  for (int i = 0; i < 400; ++i) {
    const int32 x0 = random() % 30, y0 = random() % 30, x1 = random() % 30, y1 = random() % 30;
    Canvas fwd = blank(30, 30), back = blank(30, 30);
    fwd.StrokeLine(BPoint(x0, y0), BPoint(x1, y1), kInk);
    back.StrokeLine(BPoint(x1, y1), BPoint(x0, y0), kInk);
    const PixelSet s = inked(fwd);
    ASSERT_EQ(s, inked(back)) << x0 << "," << y0 << " " << x1 << "," << y1;
    EXPECT_TRUE(s.count({x0, y0}));
    EXPECT_TRUE(s.count({x1, y1}));
    const int32 adx = std::abs(x1 - x0), ady = std::abs(y1 - y0);
    EXPECT_EQ(s.size(), static_cast<size_t>(std::max(adx, ady) + 1));
    // Each pixel has a neighbour in the set, except the single-pixel line.
    for (const auto& [x, y] : s) {
      if (s.size() == 1) break;
      bool neighbour = false;
      for (int32 dy = -1; dy <= 1; ++dy)
        for (int32 dx = -1; dx <= 1; ++dx)
          if ((dx || dy) && s.count({x + dx, y + dy})) neighbour = true;
      EXPECT_TRUE(neighbour);
    }
  }
}

// Clipping picks exactly the pixels of the unclipped line that fall on the
// canvas: a small canvas sees the same pixels as a window of a large one.
TEST(CanvasLine, ClippingKeepsThePixelsOfTheWholeLine) {
  srandom(12);
  constexpr int32 kOff = 100;
  for (int i = 0; i < 600; ++i) {
    const float x0 = random() % 140 - 50, y0 = random() % 140 - 50;
    const float x1 = random() % 140 - 50, y1 = random() % 140 - 50;
    Canvas small = blank(40, 30), big = blank(300, 300);
    small.StrokeLine(BPoint(x0, y0), BPoint(x1, y1), kInk);
    big.StrokeLine(BPoint(x0 + kOff, y0 + kOff), BPoint(x1 + kOff, y1 + kOff), kInk);
    for (int32 y = 0; y < 30; ++y)
      for (int32 x = 0; x < 40; ++x)
        ASSERT_EQ(small.at(x, y), big.at(x + kOff, y + kOff))
            << x0 << "," << y0 << " -> " << x1 << "," << y1 << " at " << x << "," << y;
  }
}

TEST(CanvasLine, HostileCoordinatesNeitherCrashNorHang) {
  const float bad[] = {kNaN, kInf, -kInf};
  for (float v : bad) {
    Canvas c = blank(8, 8);
    c.StrokeLine(BPoint(v, 1), BPoint(3, 3), kInk);
    c.StrokeLine(BPoint(1, 1), BPoint(3, v), kInk);
    c.StrokeLine(BPoint(v, v), BPoint(v, v), kInk);
    EXPECT_TRUE(inked(c).empty());
  }
  // Huge but finite: the visible part is still the line.
  Canvas c = blank(8, 8);
  c.StrokeLine(BPoint(-1e30f, 3), BPoint(1e30f, 3), kInk);
  EXPECT_EQ(picture(c), rows({"........", "........", "........", "########", "........", "........",
                               "........", "........"}));
  c = blank(8, 8);
  c.StrokeLine(BPoint(-1e30f, -1e30f), BPoint(1e30f, 1e30f), kInk);
  for (int32 i = 0; i < 8; ++i) EXPECT_NE(c.at(i, i), kPaper);
  EXPECT_EQ(inked(c).size(), 8u);
  c = blank(8, 8);
  c.StrokeLine(BPoint(2, -3e38f), BPoint(2, 3e38f), kInk);
  EXPECT_EQ(inked(c).size(), 8u);
  // Steep, through x = 4 near the canvas.
  c = blank(8, 8);
  c.StrokeLine(BPoint(3, -1e30f), BPoint(5, 1e30f), kInk);
  for (int32 y = 0; y < 8; ++y) EXPECT_NE(c.at(4, y), kPaper) << y;
  EXPECT_EQ(inked(c).size(), 8u);
  c = blank(8, 8);
  c.StrokeLine(BPoint(1e30f, 1e30f), BPoint(1e30f, 1e30f), kInk);
  c.StrokeLine(BPoint(-5e9f, 4), BPoint(-4e9f, 2e9f), kInk);
  EXPECT_TRUE(inked(c).empty());
}

TEST(CanvasPolygon, PixelsInsideOrOnTheBoundary) {
  struct Case {
    std::vector<BPoint> points;
    int32 w, h;
    const char* picture;
  } cases[] = {
      {{{0, 0}, {4, 0}, {0, 4}}, 6, 6, "#####.\n####..\n###...\n##....\n#.....\n......\n"},
      // Both tips, the lower one too, lie on pixel centres.
      {{{2, 0}, {4, 2}, {2, 4}, {0, 2}}, 5, 5, "..#..\n.###.\n#####\n.###.\n..#..\n"},
      // Concave: two spans on the rows of the notch.
      {{{0, 0}, {6, 0}, {6, 4}, {4, 4}, {4, 2}, {2, 2}, {2, 4}, {0, 4}},
       7, 5, "#######\n#######\n#######\n###.###\n###.###\n"},
      // Boundary between pixel centres: only the centres inside count.
      {{{0.5f, 0.5f}, {2.5f, 0.5f}, {2.5f, 2.5f}, {0.5f, 2.5f}}, 4, 4, "....\n.##.\n.##.\n....\n"},
      // A thin sliver across row 0: the centres between its crossings.
      {{{0.2f, -0.3f}, {3.8f, 0.2f}, {0.2f, 0.3f}}, 4, 2, ".##.\n....\n"},
      // Degenerate: a point, a segment.
      {{{1, 1}}, 3, 3, "...\n.#.\n...\n"},
      {{{0, 0}, {2, 2}}, 3, 3, "#..\n.#.\n..#\n"},
      {{{0, 0}, {3, 1}}, 4, 2, "#...\n...#\n"},
      // Clipped on all sides.
      {{{-10, -10}, {20, -10}, {20, 20}, {-10, 20}}, 3, 2, "###\n###\n"},
      {{{-1e30f, -1e30f}, {1e30f, -1e30f}, {0, 1e30f}}, 3, 2, "###\n###\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "polygon of " << k.points.size() << " first " << k.points[0].x << ","
                                    << k.points[0].y);
    Canvas c = blank(k.w, k.h);
    c.FillPolygon(k.points.data(), static_cast<int32>(k.points.size()), kInk);
    EXPECT_EQ(picture(c), k.picture);
  }
}

TEST(CanvasPolygon, OverlappingTurnsFillEvenOdd) {
  // An outline with an inner loop of the same turning sense, joined by a
  // doubled diagonal: even-odd leaves the inner square open (a winding rule
  // would fill it).
  const BPoint points[] = {{0, 0}, {6, 0}, {6, 6}, {0, 6}, {0, 0}, {2, 2}, {4, 2}, {4, 4}, {2, 4}, {2, 2}};
  Canvas c = blank(7, 7);
  c.FillPolygon(points, 10, kInk);
  EXPECT_EQ(c.at(3, 3), kPaper);
  EXPECT_NE(c.at(1, 1), kPaper);
  EXPECT_NE(c.at(2, 3), kPaper);  // on the inner boundary
}

TEST(CanvasPolygon, HostileInputDrawsNothing) {
  Canvas c = blank(5, 5);
  const BPoint tri[3] = {{0, 0}, {4, 0}, {0, 4}};
  c.FillPolygon(nullptr, 3, kInk);
  c.FillPolygon(tri, 0, kInk);
  c.FillPolygon(tri, -3, kInk);
  const BPoint withNaN[3] = {{0, 0}, {kNaN, 0}, {0, 4}};
  c.FillPolygon(withNaN, 3, kInk);
  const BPoint withInf[3] = {{0, 0}, {4, -kInf}, {0, 4}};
  c.FillPolygon(withInf, 3, kInk);
  c.StrokePolygon(nullptr, 4, true, kInk);
  c.StrokePolygon(withNaN, 3, true, kInk);
  EXPECT_TRUE(inked(c).empty());
}

// Polygons sharing edges leave no gap between them: a jittered grid of
// quadrilaterals, and the same grid split into triangles, covers its square.
TEST(CanvasPolygon, NeighboursSharingEdgesLeaveNoGap) {
  constexpr int32 kCells = 6, kStep = 10, kSide = kCells * kStep + 1;
  srandom(21);
  BPoint grid[kCells + 1][kCells + 1];
  for (int32 gy = 0; gy <= kCells; ++gy)
    for (int32 gx = 0; gx <= kCells; ++gx) {
      const bool edgeX = gx == 0 || gx == kCells, edgeY = gy == 0 || gy == kCells;
      const float jx = edgeX ? 0 : (random() % 6001 - 3000) / 1000.0f;
      const float jy = edgeY ? 0 : (random() % 6001 - 3000) / 1000.0f;
      grid[gy][gx] = BPoint(gx * kStep + jx, gy * kStep + jy);
    }
  for (bool triangles : {false, true}) {
    Canvas c = blank(kSide, kSide);
    for (int32 gy = 0; gy < kCells; ++gy)
      for (int32 gx = 0; gx < kCells; ++gx) {
        const BPoint q[4] = {grid[gy][gx], grid[gy][gx + 1], grid[gy + 1][gx + 1], grid[gy + 1][gx]};
        if (triangles) {
          const BPoint t1[3] = {q[0], q[1], q[2]}, t2[3] = {q[2], q[3], q[0]};
          c.FillPolygon(t1, 3, kInk);
          c.FillPolygon(t2, 3, kInk);
        } else {
          c.FillPolygon(q, 4, kInk);
        }
      }
    EXPECT_EQ(inked(c).size(), static_cast<size_t>(kSide * kSide)) << (triangles ? "triangles" : "quads");
  }
}

TEST(CanvasPolygon, StrokePolygonDrawsTheEdgesAsLines) {
  const BPoint pts[3] = {{0, 0}, {4, 0}, {4, 3}};
  Canvas open = blank(5, 4), closed = blank(5, 4);
  open.StrokePolygon(pts, 3, false, kInk);
  closed.StrokePolygon(pts, 3, true, kInk);
  EXPECT_EQ(picture(open), rows({"#####", "....#", "....#", "....#"}));
  Canvas lines = blank(5, 4);
  lines.StrokeLine(pts[0], pts[1], kInk);
  lines.StrokeLine(pts[1], pts[2], kInk);
  lines.StrokeLine(pts[2], pts[0], kInk);
  EXPECT_EQ(picture(closed), picture(lines));
  Canvas one = blank(3, 3);
  one.StrokePolygon(pts + 0, 1, true, kInk);
  EXPECT_EQ(picture(one), rows({"#..", "...", "..."}));
}

TEST(CanvasEllipse, PixelsInTheEllipseInscribedInTheCells) {
  struct Case {
    BRect r;
    int32 w, h;
    const char* picture;
  } cases[] = {
      {BRect(0, 0, 4, 4), 5, 5, ".###.\n#####\n#####\n#####\n.###.\n"},
      {BRect(0, 0, 6, 2), 7, 3, ".#####.\n#######\n.#####.\n"},
      {BRect(2, 1, 2, 1), 5, 3, ".....\n..#..\n.....\n"},
      {BRect(1, 0, 1, 2), 3, 3, ".#.\n.#.\n.#.\n"},
      {BRect(0, 0, 1, 1), 3, 3, "##.\n##.\n...\n"},
      {BRect(0, 0, 8, 8), 9, 9,
       "..#####..\n.#######.\n#########\n#########\n#########\n#########\n#########\n.#######.\n..#####..\n"},
      // Rounded edges: (0.4, 0.4, 4.4, 4.4) is the 5 x 5 cell square.
      {BRect(0.4f, 0.4f, 4.4f, 4.4f), 5, 5, ".###.\n#####\n#####\n#####\n.###.\n"},
      {BRect(3, 0, 2, 2), 5, 3, ".....\n.....\n.....\n"},
      // Clipped: the right half of the 5 x 5 disc.
      {BRect(-2, 0, 2, 4), 3, 5, "##.\n###\n###\n###\n##.\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.r.left << " " << k.r.top << " " << k.r.right << " " << k.r.bottom);
    Canvas c = blank(k.w, k.h);
    c.FillEllipse(k.r, kInk);
    EXPECT_EQ(picture(c), k.picture);
  }
}

TEST(CanvasEllipse, StaysInItsRectAndIsSymmetric) {
  srandom(5);
  for (int i = 0; i < 200; ++i) {
    const int32 l = random() % 20, t = random() % 20;
    const int32 r = l + random() % 20, b = t + random() % 20;
    Canvas c = blank(40, 40);
    c.FillEllipse(BRect(l, t, r, b), kInk);
    const PixelSet s = inked(c);
    ASSERT_FALSE(s.empty());
    for (const auto& [x, y] : s) {
      EXPECT_TRUE(x >= l && x <= r && y >= t && y <= b);
      EXPECT_TRUE(s.count({l + r - x, y}) && s.count({x, t + b - y}));
    }
    // With odd sides, the middle row and column reach the rect's edges.
    if ((r - l) % 2 == 0 && (b - t) % 2 == 0) {
      EXPECT_TRUE(s.count({l, (t + b) / 2}) && s.count({r, (t + b) / 2}));
      EXPECT_TRUE(s.count({(l + r) / 2, t}) && s.count({(l + r) / 2, b}));
    }
  }
}

TEST(CanvasEllipse, HugeAndHostileRects) {
  Canvas c = blank(6, 4);
  c.FillEllipse(BRect(kNaN, 0, 4, 4), kInk);
  c.FillEllipse(BRect(0, 0, kInf, 4), kInk);
  c.FillEllipse(BRect(1e30f, 1e30f, 2e30f, 2e30f), kInk);
  EXPECT_TRUE(inked(c).empty());
  // A vast ellipse around the canvas covers it.
  c.FillEllipse(BRect(-1e30f, -1e30f, 1e30f, 1e30f), kInk);
  EXPECT_EQ(inked(c).size(), 24u);
}

}  // namespace
}  // namespace umbra::test
