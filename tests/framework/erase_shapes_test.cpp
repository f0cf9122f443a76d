// The shape effects: sectors, triangles, single pixels and squares.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Stage.h"
#include "erase_effects.h"
#include "erase_test_helpers.h"

namespace umbra::test {
namespace {

// The effect tests count this colour over the whole stage to show that the shapes together leave
// no pixel unpainted, however much they overlap.
const rgb_color kWhite{255, 255, 255, 255};

TEST(CircleWipe, SixtyFourSectorsFromTheRandomStartInEitherDirection) {
  for (const bool backwards : {false, true}) {
    SCOPED_TRACE(testing::Message() << "backwards " << backwards);
    int32 start = 0;
    // The lambda makes the same two draws as the effect, first the start and then the direction.
    // It writes start by reference, and seed_where stops at the first match, so start keeps the
    // value belonging to the returned seed.
    const unsigned seed = seed_where([&] {
      start = static_cast<int32>(random() % 23040);
      return ((random() & 1) == 1) == backwards;
    });
    Stage stage(640, 480);  // W = 639, H = 479: centre 319, 239; radius 639
    TraceCapture capture;
    // Rewinds the generator to the state the lambda saw. Any draw between this call and the effect
    // would shift both random choices away from the expected trace.
    srandom(seed);
    circle_wipe(&stage.view(), 400, 25);
    std::vector<std::string> expected;
    for (int32 k = 0; k < 64; ++k) {
      // Angles are counted in 1/64 degree, so 23040 is a full turn and 360 is one sector of 5.625
      // degrees. Going backwards, a falls from 23040 to 360 at k = 63, so start + a never turns
      // negative and the remainder stays a plain angle.
      const int32 a = backwards ? 23040 - 360 * k : 360 * k;
      expected.push_back(arc_call(319, 239, 639, ((start + a) % 23040) / 64.0f,
                                  backwards ? -5.625f : 5.625f));
      expected.push_back("sync");
      expected.push_back("snooze 10000");
    }
    EXPECT_EQ(capture.Lines(), expected);
    // The radius of 639 is larger than the distance of about 400 from the centre to the farthest
    // corner, so 64 sectors of 5.625 degrees must cover the whole view.
    EXPECT_EQ(stage.CountPixels(kWhite), 640 * 480);
  }
}

TEST(ThreeCircleWipe, ThreeRaysWidenOnBothSidesWithOneSyncPerStep) {
  int32 start = 0;
  const unsigned seed = seed_where([&] {
    start = static_cast<int32>(random() % 3840);
    // With start = 95, for example, the second step's backward angle is (95 - 96) / 64, about
    // -0.016 degrees. The other two rays lie 120 and 240 degrees further on and stay positive.
    return start < 96;  // the first ray's angles turn negative from the second step
  });
  Stage stage(320, 200);
  TraceCapture capture;
  srandom(seed);
  three_circle_wipe(&stage.view(), 400, 25);
  std::vector<std::string> expected;
  // 3840 / 96 gives 40 steps of 1.5 degrees. Each of the three rays so grows 60 degrees to either
  // side, and three spans of 120 degrees close the circle.
  for (int32 i = 0; i < 3840; i += 96) {
    for (const int32 b : {start, start + 7680, start + 15360}) {
      expected.push_back(arc_call(159, 99, 319, ((b + i) % 23040) / 64.0f, 1.5f));
      // The C++ remainder keeps the sign of its left operand, so a negative b - i stays negative
      // instead of wrapping to just below 360 degrees. The expected trace depends on this.
      expected.push_back(arc_call(159, 99, 319, ((b - i) % 23040) / 64.0f, -1.5f));
    }
    expected.push_back("sync");
    expected.push_back("snooze 10000");
  }
  const auto trace = capture.Lines();
  EXPECT_EQ(trace, expected);
  // A step writes six arcs, a sync and a snooze, eight lines in all. Index 8 is therefore the
  // second step's first forward arc and index 9 its backward partner, whose start angle must carry
  // the minus sign.
  EXPECT_TRUE(starts_with(trace[9], "fillarc 159 99 319 319 -")) << trace[9];
  EXPECT_EQ(stage.CountPixels(kWhite), 320 * 200);
}

// Builds the trace line from the number of points followed by their coordinates in the order
// given, so a triangle with the same corners in another order does not match.
std::string polygon_call(std::vector<std::pair<float, float>> points) {
  std::string s = "fillpolygon " + std::to_string(points.size());
  for (const auto& [x, y] : points) s += " " + fmt(x) + " " + fmt(y);
  return s + " high";
}

TEST(Squaretate, FourTrianglesPerStepEachSynced) {
  for (const bool flip : {false, true}) {
    SCOPED_TRACE(testing::Message() << "flip " << flip);
    const unsigned seed = seed_where([&] { return ((random() & 1) == 1) == flip; });
    Stage stage(80, 60);  // W = 79: (2 x 79) / 25 = 6 steps
    TraceCapture capture;
    srandom(seed);
    squaretate(&stage.view(), 400, 25);
    const auto trace = capture.Lines();
    // The flipped variant mirrors x only (0 becomes 79, 66 becomes 13); y and the order of the
    // triangles stay as they are.
    auto x = [&](float v) { return flip ? 79 - v : v; };
    std::vector<std::string> expected;
    for (int32 i = 0; i < 6; ++i) {
      // Integer division comes before the conversion to float, so the offsets are whole pixels. At
      // i = 0 both are 0 and the triangles collapse onto the edges; at i = 5 they reach 49 and 65,
      // short of the full 59 and 79.
      const float ty = static_cast<float>(i * 59 / 6);
      const float tx = static_cast<float>(i * 79 / 6);
      for (const auto& t : {polygon_call({{x(0), 0}, {x(79), 0}, {x(0), ty}}),
                            polygon_call({{x(0), 0}, {x(0), 59}, {x(tx), 59}}),
                            polygon_call({{x(79), 59}, {x(0), 59}, {x(79), 59 - ty}}),
                            polygon_call({{x(79), 59}, {x(79), 0}, {x(79 - tx), 0}})}) {
        expected.push_back(t);
        expected.push_back("sync");
      }
      expected.push_back("snooze 10000");
    }
    EXPECT_EQ(trace, expected);
    // The second step, spelled out: ty = 9, tx = 13.
    EXPECT_EQ(trace[9], flip ? "fillpolygon 3 79 0 0 0 79 9 high" : "fillpolygon 3 0 0 79 0 0 9 high");
    EXPECT_EQ(trace[15], flip ? "fillpolygon 3 0 59 0 0 13 0 high" : "fillpolygon 3 79 59 79 0 66 0 high");
  }
}

TEST(Squaretate, NarrowViewHasNoSteps) {
  Stage stage(13, 40);  // W = 12: (2 x 12) / 25 = 0
  TraceCapture capture;
  srandom(3);
  squaretate(&stage.view(), 400, 25);
  EXPECT_TRUE(capture.Lines().empty());
  EXPECT_EQ(stage.clock().SnoozeCount(), 0);
}

struct pixel_call {
  int32 x;
  int32 y;
};

// The single-pixel calls of a trace; fails on any line that is not one.
std::vector<pixel_call> pixel_calls(const std::vector<std::string>& trace) {
  std::vector<pixel_call> out;
  for (const auto& l : trace) {
    // Skips syncs and snoozes, so an index into the result counts drawn pixels only.
    if (!starts_with(l, "line")) continue;
    std::istringstream in(l.substr(5));
    float x0, y0, x1, y1;
    in >> x0 >> y0 >> x1 >> y1;
    // Equal end points are what make a line call a single pixel. These are EXPECTs because gtest's
    // ASSERT macros cannot be used in a function that returns a value.
    EXPECT_EQ(x0, x1) << l;
    EXPECT_EQ(y0, y1) << l;
    out.push_back({static_cast<int32>(x0), static_cast<int32>(y0)});
  }
  return out;
}

TEST(Fizzle, EveryPixelOfEveryCellOnceWithOnePixelPerCellPerPass) {
  Stage stage(80, 60);  // W = 79, H = 59: 3 x 2 cells
  TraceCapture capture;
  srandom(11);
  fizzle(&stage.view(), 400, 25);
  const auto trace = capture.Lines();
  const auto pixels = pixel_calls(trace);
  // A cell is 31 by 31 pixels, which gives 961 passes, each drawing one pixel in each of the six
  // cells.
  ASSERT_EQ(pixels.size(), 961u * 6);
  std::set<std::pair<int32, int32>> seen;
  for (size_t i = 0; i < pixels.size(); ++i) {
    // Cells in rows, left to right; the pixel stays inside its cell.
    const int32 cell = static_cast<int32>(i % 6);
    EXPECT_EQ(pixels[i].x / 31, cell % 3);
    EXPECT_EQ(pixels[i].y / 31, cell / 3);
    seen.insert({pixels[i].x, pixels[i].y});
  }
  // As many distinct positions as calls means that no pixel was drawn twice. Positions beyond the
  // 80 x 60 view are still traced, though they paint nothing.
  EXPECT_EQ(seen.size(), 961u * 6);  // the cells reach 93 x 62
  EXPECT_EQ(stage.CountPixels(kWhite), 80 * 60);

  // A sync after each pass, a pause after passes 30, 61 ... 960.
  EXPECT_EQ(count_prefix(trace, "sync"), 961);
  int passes = 0;
  for (const auto& l : trace) {
    if (l == "sync") ++passes;
    if (starts_with(l, "snooze")) {
      EXPECT_EQ(l, "snooze 10000");
      // passes already includes the sync just before the pause, so the pause after zero-based pass
      // 30 sees 31. 961 / 31 gives the 31 pauses expected below.
      EXPECT_EQ(passes % 31, 0) << "pause after pass " << passes - 1;
    }
  }
  EXPECT_EQ(count_prefix(trace, "snooze"), 31);
}

// The pass order as its construction gives it: pass number i goes to the
// position pool[j], whose place the last position still in the pool takes.
std::vector<int32> expected_pass_order() {
  std::vector<int32> order(961, -1), pool(961);
  for (int32 i = 0; i < 961; ++i) pool[i] = i;
  for (int32 i = 0; i < 961; ++i) {
    // The positions still free are pool[0] to pool[960 - i], so j must be drawn from exactly 961 -
    // i values. If the first draw gives j = 5, order[5] becomes 0 and position 960 moves into
    // pool[5] for the next round. Each position leaves the pool once, so no -1 remains.
    const int32 j = static_cast<int32>(random() % (961 - i));
    order[pool[j]] = i;
    pool[j] = pool[960 - i];
  }
  return order;
}

TEST(Fizzle, PassesFollowTheDrawnOrderWithOffsetsDrawnXFirstColumnByColumn) {
  srandom(12);
  const std::vector<int32> order = expected_pass_order();
  int32 ox[3][2], oy[3][2];  // [cx][cy]
  // The offsets are drawn with the columns outside and the rows inside, while a pass draws its
  // cells row by row. Swapping these loops would hand the offsets to the wrong cells.
  for (int32 cx = 0; cx < 3; ++cx)
    for (int32 cy = 0; cy < 2; ++cy) {
      ox[cx][cy] = static_cast<int32>(random() % 31);
      oy[cx][cy] = static_cast<int32>(random() % 31);
    }
  Stage stage(80, 60);
  TraceCapture capture;
  // The same seed again, so that the effect repeats the draws predicted above.
  srandom(12);
  fizzle(&stage.view(), 0, 25);
  const auto pixels = pixel_calls(capture.Lines());
  ASSERT_EQ(pixels.size(), 961u * 6);
  for (int32 k = 0; k < 961; ++k) {
    const int32 u = order[k] % 31;
    const int32 v = order[k] / 31;
    for (int32 cell = 0; cell < 6; ++cell) {
      const int32 cx = cell % 3, cy = cell / 3;
      const pixel_call p = pixels[static_cast<size_t>(k) * 6 + cell];
      // 31 is prime and the factors here are 1 to 3, so u from 0 to 30 reaches each column of the
      // cell once. With cx = 1, ox = 10 and u = 20, the column is (10 + 40) % 31 = 19 and x is 50.
      ASSERT_EQ(p.x, 31 * cx + (ox[cx][cy] + (cx + 1) * u) % 31) << "pass " << k << " cell " << cell;
      ASSERT_EQ(p.y, 31 * cy + (oy[cx][cy] + (cy + 1) * v) % 31) << "pass " << k << " cell " << cell;
    }
  }
}

TEST(Fizzle, DrawsTheOrderThenTwoOffsetsPerCell) {
  Stage stage(80, 60);
  srandom(5);
  // 961 draws for the order and 12 for the offsets of six cells. The draw after those 973 serves
  // as a fingerprint: one draw more or fewer in the effect would change it.
  for (int i = 0; i < 961 + 2 * 6; ++i) random();
  const long next = random();
  srandom(5);
  fizzle(&stage.view(), 0, 25);
  EXPECT_EQ(random(), next);
}

TEST(Fizzle, ZeroExtentViewStillMakesItsPassesAndPauses) {
  Stage stage(1, 1);
  TraceCapture capture;
  srandom(2);
  fizzle(&stage.view(), 400, 25);
  const auto trace = capture.Lines();
  // With no extent there is nothing to draw, yet the pass loop keeps its full length and timing.
  EXPECT_EQ(count_prefix(trace, "line"), 0);
  EXPECT_EQ(count_prefix(trace, "sync"), 961);
  EXPECT_EQ(count_prefix(trace, "snooze 10000"), 31);
}

std::vector<BRect> rect_calls(const std::vector<std::string>& trace) {
  std::vector<BRect> out;
  for (const auto& l : trace) {
    if (!starts_with(l, "fillrect")) continue;
    std::istringstream in(l.substr(9));
    BRect r;
    std::string pattern;
    in >> r.left >> r.top >> r.right >> r.bottom >> pattern;
    EXPECT_EQ(pattern, "high");
    out.push_back(r);
  }
  return out;
}

TEST(RandomSquares, SizeTwentyNineFillsSeventeenRowsOfTwentyThree) {
  // size = 479 / (random() mod 32 + 16) is 29 only for a first draw of 0 mod 32.
  const unsigned seed = seed_where([] { return random() % 32 == 0; });
  Stage stage(640, 480);
  TraceCapture capture;
  srandom(seed);
  random_squares(&stage.view(), 0, 25);
  const auto squares = rect_calls(capture.Lines());
  ASSERT_EQ(squares.size(), 391u);
  std::set<std::pair<int32, int32>> cells;
  for (const BRect& r : squares) {
    // A BRect includes its right and bottom edges, so a square of size 29 covers 30 pixels each
    // way and shares one line with its neighbour: column 1 spans 29 to 58 and column 2 begins at
    // 58.
    EXPECT_EQ(r.right - r.left, 29);
    EXPECT_EQ(r.bottom - r.top, 29);
    const int32 column = static_cast<int32>(r.left) / 29;
    const int32 row = static_cast<int32>(r.top) / 29;
    EXPECT_EQ(r.left, column * 29.0f);
    EXPECT_EQ(r.top, row * 29.0f);
    // 22 columns end at pixel 638, so the 23rd is needed for pixel 639. In the same way 16 rows
    // end at 464 and the 17th covers the rest down to 479.
    EXPECT_LT(column, 23);
    EXPECT_LT(row, 17);
    cells.insert({row, column});
  }
  // With both indices bounded above, 391 distinct cells means each of the 17 x 23 cells was filled
  // exactly once.
  EXPECT_EQ(cells.size(), 391u);
  EXPECT_EQ(stage.CountPixels(kWhite), 640 * 480);
}

TEST(RandomSquares, SmallExtentBelowSixteenUsesSizeOne) {
  for (unsigned seed : {1u, 2u, 3u, 4u}) {
    // The smallest divisor is 16, so 15 divided by it is 0 whatever the draw, and the size has to
    // be raised to 1. The grid then has 21 columns and 16 rows.
    Stage stage(21, 16);  // W = 20, H = 15
    TraceCapture capture;
    srandom(seed);
    random_squares(&stage.view(), 0, 25);
    const auto squares = rect_calls(capture.Lines());
    ASSERT_EQ(squares.size(), 16u * 21u);
    for (const BRect& r : squares) EXPECT_EQ(r.right - r.left, 1);
  }
}

TEST(RandomSquares, ZeroExtentViewFillsOneSquare) {
  Stage stage(1, 1);
  TraceCapture capture;
  srandom(9);
  random_squares(&stage.view(), 400, 25);
  EXPECT_EQ(capture.Lines(),
            (std::vector<std::string>{rect_call(0, 0, 1, 1), "sync", "snooze 10000"}));
}

TEST(CircleEffects, ZeroExtentViewStillTakesEveryStep) {
  // No seed is set because only the number of calls is checked, and the draws affect nothing but
  // the angles. Each effect gets its own capture so that the counts do not mix.
  Stage stage(1, 1);
  {
    TraceCapture capture;
    circle_wipe(&stage.view(), 400, 25);
    const auto trace = capture.Lines();
    EXPECT_EQ(count_prefix(trace, "fillarc 0 0 0 0 "), 64);
    EXPECT_EQ(count_prefix(trace, "snooze 10000"), 64);
  }
  {
    TraceCapture capture;
    three_circle_wipe(&stage.view(), 400, 25);
    const auto trace = capture.Lines();
    // 40 steps of six arcs each; the zero radius does not shorten the loop.
    EXPECT_EQ(count_prefix(trace, "fillarc 0 0 0 0 "), 240);
    EXPECT_EQ(count_prefix(trace, "snooze 10000"), 40);
  }
}

}  // namespace
}  // namespace umbra::test
