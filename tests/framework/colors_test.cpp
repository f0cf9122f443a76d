// Colour ramps, closed colour paths, the three colour-map generators and
// rotation: exact entries where the arithmetic fixes them, exact random
// draws where the generators use them.
#include "colors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <ostream>
#include <vector>

#include "ColorPrinter.h"
#include "hsv.h"

namespace {

constexpr rgb_color kZero{0, 0, 0, 0};
// Fills arrays before a call so that untouched entries are recognised.
constexpr rgb_color kSentinel{7, 7, 7, 7};

rgb_color hsv(int32 h, double s, double v) {
  rgb_color c;
  hsv_to_rgb(h, s, v, &c);
  return c;
}

std::vector<rgb_color> filled(size_t n) { return std::vector<rgb_color>(n, kSentinel); }

// The hue a full-saturation, full-value colour was made from, at most one
// degree low (both conversions truncate).
int32 hue_of(rgb_color c) {
  int32 h;
  double s, v;
  rgb_to_hsv(c, &h, &s, &v);
  return h;
}

// ---- make_color_ramp ------------------------------------------------------

TEST(ColorRamp, OpenRampStepsInHueAndStopsShortOfTheEnd) {
  for (int32 n : {1, 2, 3, 10, 11}) {
    SCOPED_TRACE(n);
    auto colors = filled(n + 1);
    int32 count = n;
    make_color_ramp(0, 1.0, 1.0, 360, 1.0, 1.0, colors.data(), &count, false);
    EXPECT_EQ(count, n);
    for (int32 i = 0; i < n; ++i)
      EXPECT_EQ(colors[i], hsv(static_cast<int32>(i * (360.0 / n)), 1.0, 1.0)) << i;
    EXPECT_EQ(colors[n], kSentinel);
  }
}

TEST(ColorRamp, OpenRampInSaturationAndValue) {
  auto colors = filled(4);
  int32 count = 4;
  make_color_ramp(0, 0.0, 0.0, 0, 0.0, 1.0, colors.data(), &count, false);
  const rgb_color expected[] = {
      {0, 0, 0, 255}, {63, 63, 63, 255}, {127, 127, 127, 255}, {191, 191, 191, 255}};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(colors[i], expected[i]) << i;
}

// The hue is interpolated as a number: from 10 to 350 goes up through 180.
TEST(ColorRamp, HueMovesNumericallyNotTheShortWay) {
  auto colors = filled(2);
  int32 count = 2;
  make_color_ramp(10, 1.0, 1.0, 350, 1.0, 1.0, colors.data(), &count, false);
  EXPECT_EQ(colors[0], hsv(10, 1.0, 1.0));
  EXPECT_EQ(colors[1], hsv(180, 1.0, 1.0));
}

// Closed ramps go out and back; entry N - i mirrors entry i.
TEST(ColorRamp, ClosedRampWalksOutAndBack) {
  const rgb_color c[] = {hsv(0, 1, 1), hsv(60, 1, 1), hsv(120, 1, 1),
                         hsv(180, 1, 1), hsv(240, 1, 1), hsv(300, 1, 1)};
  struct Case {
    int32 n;
    int32 hb;  // second hue, chosen so the steps are whole degrees
    std::vector<rgb_color> expected;
  };
  const Case cases[] = {
      {1, 120, {c[0]}},
      {2, 120, {c[0], c[1]}},
      {3, 120, {c[0], c[1], c[1]}},
      {10, 360, {c[0], c[1], c[2], c[3], c[4], c[5], c[4], c[3], c[2], c[1]}},
      {11, 360, {c[0], c[1], c[2], c[3], c[4], c[5], c[5], c[4], c[3], c[2], c[1]}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.n);
    auto colors = filled(k.n + 1);
    int32 count = k.n;
    make_color_ramp(0, 1.0, 1.0, k.hb, 1.0, 1.0, colors.data(), &count, true);
    EXPECT_EQ(count, k.n);
    for (int32 i = 0; i < k.n; ++i) EXPECT_EQ(colors[i], k.expected[i]) << i;
    EXPECT_EQ(colors[k.n], kSentinel);
  }
}

// A closed ramp of 0 colours would compute one colour into an array with no
// room; no count of 0 or less writes anything.
TEST(ColorRamp, NoColoursWritesNothing) {
  for (int32 n : {0, -1, std::numeric_limits<int32>::min()}) {
    for (bool closed : {false, true}) {
      auto colors = filled(2);
      int32 count = n;
      make_color_ramp(0, 1.0, 1.0, 120, 1.0, 1.0, colors.data(), &count, closed);
      EXPECT_EQ(count, n);
      EXPECT_EQ(colors[0], kSentinel);
    }
  }
}

// ---- make_color_path ------------------------------------------------------

TEST(ColorPath, TwoPointsAreAClosedRamp) {
  const int32 h[] = {10, 350};
  const double s[] = {0.3, 0.9};
  const double v[] = {0.5, 0.8};
  auto path = filled(20);
  auto ramp = filled(20);
  int32 pathCount = 17, rampCount = 17;
  make_color_path(2, h, s, v, path.data(), &pathCount);
  make_color_ramp(10, 0.3, 0.5, 350, 0.9, 0.8, ramp.data(), &rampCount, true);
  EXPECT_EQ(pathCount, 17);
  EXPECT_EQ(path, ramp);
}

TEST(ColorPath, ThreeEqualLegsOf64GiveSixtyThree) {
  const int32 h[] = {0, 120, 240};
  const double s[] = {1, 1, 1};
  const double v[] = {1, 1, 1};
  auto colors = filled(64);
  int32 count = 64;
  make_color_path(3, h, s, v, colors.data(), &count);
  EXPECT_EQ(count, 63);
  // Each leg starts exactly on its point.
  EXPECT_EQ(colors[0], hsv(0, 1, 1));
  EXPECT_EQ(colors[21], hsv(120, 1, 1));
  EXPECT_EQ(colors[42], hsv(240, 1, 1));
  // and stops one step of 120/21 degrees short of the next.
  const double step = (1.0 / 3.0) / 21 * 360.0;
  EXPECT_EQ(colors[20], hsv(static_cast<int32>(20 * step), 1, 1));
  EXPECT_EQ(colors[41], hsv(static_cast<int32>(120 + 20 * step), 1, 1));
  // The last leg goes up from 240 (240 -> 0 is the short way up).
  EXPECT_EQ(colors[62], hsv(static_cast<int32>(240 + 20 * step), 1, 1));
  EXPECT_EQ(colors[63], kZero);
}

TEST(ColorPath, LoopIsAPathOfThreePoints) {
  const int32 h[] = {30, 200, 90};
  const double s[] = {0.2, 0.9, 0.5};
  const double v[] = {0.4, 0.6, 1.0};
  auto path = filled(50);
  auto loop = filled(50);
  int32 pathCount = 50, loopCount = 50;
  make_color_path(3, h, s, v, path.data(), &pathCount);
  make_color_loop(30, 0.2, 0.4, 200, 0.9, 0.6, 90, 0.5, 1.0, loop.data(), &loopCount);
  EXPECT_EQ(loopCount, pathCount);
  EXPECT_EQ(loop, path);
}

// Leg counts with N = 100 for these points are 5, 47 and 47 (99 in all).
struct WrapCase {
  const char* name;
  int32 h[3];
  int32 direction;  // +1 the first leg's hue goes up, -1 down
};

TEST(ColorPath, WrapAroundLegsTakeTheShortWay) {
  const WrapCase cases[] = {{"350 to 10 goes up through 0", {350, 10, 10}, +1},
                            {"10 to 350 goes down through 0", {10, 350, 350}, -1}};
  const double s[] = {1, 1, 1};
  const double v[] = {1, 1, 0.5};
  for (const WrapCase& k : cases) {
    SCOPED_TRACE(k.name);
    auto colors = filled(100);
    int32 count = 100;
    make_color_path(3, k.h, s, v, colors.data(), &count);
    ASSERT_EQ(count, 99);
    EXPECT_EQ(colors[0], hsv(k.h[0], 1, 1));
    // Leg 0 holds entries 0..4 and moves four degrees a colour, never
    // nearer 180 than the ends are.
    for (int32 i = 1; i < 5; ++i) {
      const int32 hue = hue_of(colors[i]);
      EXPECT_TRUE(hue >= 345 || hue <= 15) << i << ": " << hue;
      // Both truncations may lose a degree each.
      const int32 moved = ((hue - k.h[0]) * k.direction + 360) % 360;
      EXPECT_GE(moved, 4 * i - 2) << i;
      EXPECT_LE(moved, 4 * i + 2) << i;
    }
    // Leg 1 has equal end hues and steps only the value.
    for (int32 m = 0; m < 47; ++m)
      EXPECT_EQ(colors[5 + m], hsv(k.h[1], 1.0, 1.0 + m * (-0.5 / 47))) << m;
    // Leg 2 comes back the short way too, in the opposite direction.
    EXPECT_EQ(colors[52], hsv(k.h[2], 1.0, 0.5));
    for (int32 i = 53; i < 99; ++i) {
      const int32 hue = hue_of(colors[i]);
      EXPECT_TRUE(hue >= 345 || hue <= 15) << i << ": " << hue;
    }
    EXPECT_EQ(colors[99], kZero);
  }
}

// A leg of exactly +180 degrees goes up, one of exactly -180 goes down: from
// 0 to 180 passes yellow, from 180 back to 0 passes green, never blue.
TEST(ColorPath, HalfTurnLegsGoUpForPlusAndDownForMinus) {
  const int32 h[] = {0, 180, 180};
  const double s[] = {1, 1, 1};
  const double v[] = {1, 1, 0.2};
  auto colors = filled(100);
  int32 count = 100;
  make_color_path(3, h, s, v, colors.data(), &count);
  ASSERT_EQ(count, 99);  // legs of 22, 35 and 42
  for (int32 i = 0; i < 22; ++i) {
    const int32 hue = hue_of(colors[i]);
    EXPECT_GE(hue, 0) << i;
    EXPECT_LE(hue, 180) << i;
  }
  EXPECT_GT(hue_of(colors[11]), 60);  // halfway up, around 90
  for (int32 i = 57; i < 99; ++i) {
    // Value falls from 0.2 towards 1, so compare channels, not bytes: blue
    // never dominates on the way down through green.
    EXPECT_LE(colors[i].blue, colors[i].green) << i;
  }
}

TEST(ColorPath, OnlyTheFirst49PointsTakePart) {
  int32 h[60];
  double s[60], v[60];
  for (int i = 0; i < 60; ++i) {
    h[i] = i < 49 ? i * 7 : 200;
    s[i] = i < 49 ? 1.0 : 0.0;
    v[i] = i < 49 ? 0.5 + (i % 5) * 0.1 : 0.1;
  }
  auto many = filled(300);
  auto first = filled(300);
  int32 manyCount = 300, firstCount = 300;
  make_color_path(60, h, s, v, many.data(), &manyCount);
  make_color_path(49, h, s, v, first.data(), &firstCount);
  EXPECT_GT(firstCount, 250);
  EXPECT_EQ(manyCount, firstCount);
  EXPECT_EQ(many, first);
}

// Paths that cannot be made report a count of 0 and leave the array as it
// was; none of them may loop.
TEST(ColorPath, NoPathLeavesTheArrayUntouched) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    int32 npoints;
    int32 h[3];
    double s[3];
    double v[3];
  };
  const Case cases[] = {
      {"no points", 0, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
      {"negative count", -3, {0, 120, 240}, {1, 1, 1}, {1, 1, 1}},
      {"smallest count", std::numeric_limits<int32>::min(), {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
      {"one point", 1, {90, 0, 0}, {0.5, 0, 0}, {0.5, 0, 0}},
      {"three alike", 3, {90, 90, 90}, {0.5, 0.5, 0.5}, {0.5, 0.5, 0.5}},
      {"not a number", 3, {0, 120, 240}, {1, nan, 1}, {1, 1, 1}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    auto colors = filled(32);
    int32 count = 32;
    make_color_path(k.npoints, k.h, k.s, k.v, colors.data(), &count);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(colors, filled(32));
  }
}

TEST(ColorPath, CountOfZeroWritesNothing) {
  const int32 h[] = {0, 120, 240};
  const double s[] = {1, 1, 1};
  const double v[] = {1, 1, 1};
  auto colors = filled(4);
  int32 count = 0;
  make_color_path(3, h, s, v, colors.data(), &count);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(colors, filled(4));
}

// ---- generators ------------------------------------------------------------

TEST(UniformColormap, OneSaturationAndValueSweptRoundTheHues) {
  srandom(11);
  const double S = (66 + random() % 34) / 100.0;
  const double V = (66 + random() % 34) / 100.0;
  const long after = random();

  srandom(11);
  auto colors = filled(64);
  int32 count = 64;
  make_uniform_colormap(colors.data(), &count);
  EXPECT_EQ(count, 64);
  for (int32 i = 0; i < 64; ++i) EXPECT_EQ(colors[i], hsv(i * 359 / 64, S, V)) << i;
  EXPECT_EQ(random(), after);  // exactly two draws
}

// Saturation and value are each one of 0.66 .. 0.99, the same for the
// whole map.
TEST(UniformColormap, SaturationAndValueRanges) {
  for (unsigned seed = 1; seed <= 200; ++seed) {
    SCOPED_TRACE(seed);
    srandom(seed);
    std::vector<rgb_color> colors(30);
    int32 count = 30;
    make_uniform_colormap(colors.data(), &count);
    int32 h0;
    double s0, v0;
    rgb_to_hsv(colors[0], &h0, &s0, &v0);
    EXPECT_EQ(h0, 0);
    for (const rgb_color& c : colors) {
      const int top = std::max({c.red, c.green, c.blue});
      const int bottom = std::min({c.red, c.green, c.blue});
      EXPECT_EQ(top, colors[0].red);  // one value: hue 0 is pure red
      EXPECT_GE(top, 168);            // 0.66 * 255
      EXPECT_LE(top, 252);            // 0.99 * 255
      EXPECT_EQ(bottom, colors[0].blue);  // one saturation
    }
    ASSERT_GE(s0, 0.66 - 0.01);
    ASSERT_LE(s0, 0.99 + 0.01);
  }
}

TEST(UniformColormap, NoColoursStillDrawsTwice) {
  for (int32 n : {0, -5}) {
    srandom(3);
    random();
    random();
    const long third = random();
    srandom(3);
    auto colors = filled(2);
    int32 count = n;
    make_uniform_colormap(colors.data(), &count);
    EXPECT_EQ(count, n);
    EXPECT_EQ(colors, filled(2));
    EXPECT_EQ(random(), third);
  }
}

TEST(RandomColormap, PlainColoursDrawRedGreenBlueInOrder) {
  srandom(5);
  std::vector<rgb_color> expected;
  for (int i = 0; i < 8; ++i) {
    const uint8 r = random() % 255, g = random() % 255, b = random() % 255;
    expected.push_back({r, g, b, 255});
  }
  srandom(5);
  auto colors = filled(9);
  int32 count = 8;
  make_random_colormap(colors.data(), &count, false);
  EXPECT_EQ(count, 8);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(colors[i], expected[i]) << i;
  EXPECT_EQ(colors[8], kSentinel);
}

TEST(RandomColormap, BrightColoursDrawHueSaturationValueInOrder) {
  srandom(6);
  std::vector<rgb_color> expected;
  for (int i = 0; i < 8; ++i) {
    const int32 h = random() % 360;
    const double s = (30 + random() % 70) / 100.0;
    const double v = (66 + random() % 34) / 100.0;
    expected.push_back(hsv(h, s, v));
  }
  srandom(6);
  auto colors = filled(8);
  int32 count = 8;
  make_random_colormap(colors.data(), &count, true);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(colors[i], expected[i]) << i;
}

TEST(RandomColormap, ValueRanges) {
  srandom(42);
  std::vector<rgb_color> colors(5000);
  int32 count = 5000;
  make_random_colormap(colors.data(), &count, false);
  bool sawHigh = false;
  for (const rgb_color& c : colors) {
    EXPECT_LT(c.red, 255);
    EXPECT_LT(c.green, 255);
    EXPECT_LT(c.blue, 255);
    EXPECT_EQ(c.alpha, 255);
    sawHigh = sawHigh || c.red == 254;
  }
  EXPECT_TRUE(sawHigh);

  make_random_colormap(colors.data(), &count, true);
  for (const rgb_color& c : colors) {
    // Value at least 0.66: the largest channel is at least 0.66 * 255.
    const int top = std::max({c.red, c.green, c.blue});
    const int bottom = std::min({c.red, c.green, c.blue});
    EXPECT_GE(top, 168);
    // Saturation at most 0.99 keeps the smallest channel above 0.
    EXPECT_GE(bottom, 1);
  }
}

TEST(RandomColormap, NoColoursDrawsNothing) {
  srandom(9);
  const long first = random();
  srandom(9);
  auto colors = filled(2);
  int32 count = 0;
  make_random_colormap(colors.data(), &count, false);
  make_random_colormap(colors.data(), &count, true);
  EXPECT_EQ(colors, filled(2));
  EXPECT_EQ(random(), first);
}

// Whether the map is a two-point ramp or a path of 3 to 5 points is the first
// draw; a ramp is full and mirrored, a path a few colours short.
TEST(SmoothColormap, PointCountDecidesRampOrPath) {
  int ramps = 0, paths = 0;
  for (unsigned seed = 1; seed <= 300; ++seed) {
    SCOPED_TRACE(seed);
    srandom(seed);
    const long pick = random() % 20;
    const int points = pick <= 5 ? 2 : pick <= 15 ? 3 : pick <= 18 ? 4 : 5;

    srandom(seed);
    auto colors = filled(64);
    int32 count = 64;
    make_smooth_colormap(colors.data(), &count);
    if (points == 2) {
      ++ramps;
      ASSERT_EQ(count, 64);
      for (int i = 1; i < 64; ++i) EXPECT_EQ(colors[i], colors[64 - i]) << i;
    } else {
      ++paths;
      // Each leg loses less than one colour to rounding.
      ASSERT_LE(count, 64);
      ASSERT_GT(count, 64 - points);
      for (int i = count; i < 64; ++i) EXPECT_EQ(colors[i], kZero) << i;
    }
    // Points have value 0.2 .. 0.6 and saturation below 0.5; so do the
    // colours between them.
    for (int i = 0; i < count; ++i) {
      const int top = std::max({colors[i].red, colors[i].green, colors[i].blue});
      const int bottom = std::min({colors[i].red, colors[i].green, colors[i].blue});
      EXPECT_GE(top, 50) << i;
      EXPECT_LE(top, 153) << i;
      EXPECT_GE(bottom, top / 2 - 1) << i;
      EXPECT_EQ(colors[i].alpha, 255);
    }
  }
  EXPECT_GT(ramps, 50);
  EXPECT_GT(paths, 150);
}

// With two points picked at the first try, the map is the closed ramp
// between them and exactly seven numbers were drawn.
TEST(SmoothColormap, TwoPointsDrawnInOrderHueSaturationValue) {
  int32 h[2];
  double s[2], v[2];
  unsigned seed = 1;
  for (;; ++seed) {
    srandom(seed);
    if (random() % 20 > 5) continue;
    for (int i = 0; i < 2; ++i) {
      h[i] = random() % 360;
      s[i] = random() / 4294967295.0;
      v[i] = 0.2 + 0.8 * random() / 4294967295.0;
    }
    double dh = std::fabs(h[0] / 360.0 - h[1] / 360.0);
    if (dh > 0.5) dh = 1 - dh;
    const double dist = std::sqrt(dh * dh + (s[0] - s[1]) * (s[0] - s[1]) +
                                  (v[0] - v[1]) * (v[0] - v[1]));
    if (dist >= 0.2 && (s[0] + s[1]) / 2 >= 0.2 && (v[0] + v[1]) / 2 >= 0.3) break;
  }
  srandom(seed);
  for (int i = 0; i < 7; ++i) random();
  const long after = random();

  auto expected = filled(40);
  int32 expectedCount = 40;
  make_color_ramp(h[0], s[0], v[0], h[1], s[1], v[1], expected.data(), &expectedCount, true);

  srandom(seed);
  auto colors = filled(40);
  int32 count = 40;
  make_smooth_colormap(colors.data(), &count);
  EXPECT_EQ(count, 40);
  EXPECT_EQ(colors, expected);
  EXPECT_EQ(random(), after);
}

// The points of a smooth map as the draws give them, written out step by
// step: the number of points, then hue, saturation and value of each point,
// a point drawn again when it lies too near the one it is compared with (the
// last point closes the loop and is compared with the first), and all drawn
// again when their mean saturation or value is too low.
struct SmoothPoints {
  int n;
  int32 h[5];
  double s[5], v[5];
};

SmoothPoints replay_smooth_points() {
  SmoothPoints p;
  const long pick = random() % 20;
  p.n = pick <= 5 ? 2 : pick <= 15 ? 3 : pick <= 18 ? 4 : 5;
  for (;;) {
    double ssum = 0, vsum = 0;
    for (int i = 0; i < p.n; ++i) {
      for (;;) {
        p.h[i] = random() % 360;
        p.s[i] = random() / 4294967295.0;
        p.v[i] = 0.2 + 0.8 * random() / 4294967295.0;
        if (i == 0) break;
        const int o = i == p.n - 1 ? 0 : i - 1;
        double dh = std::fabs(p.h[o] / 360.0 - p.h[i] / 360.0);
        if (dh > 0.5) dh = 1 - dh;
        const double ds = p.s[o] - p.s[i], dv = p.v[o] - p.v[i];
        if (std::sqrt(dh * dh + ds * ds + dv * dv) >= 0.2) break;
      }
      ssum += p.s[i];
      vsum += p.v[i];
    }
    if (ssum / p.n >= 0.2 && vsum / p.n >= 0.3) return p;
  }
}

TEST(SmoothColormap, PathThroughTheDrawnPoints) {
  int redrawnLast = 0;
  for (unsigned seed = 1; seed <= 400; ++seed) {
    SCOPED_TRACE(seed);
    srandom(seed);
    const SmoothPoints p = replay_smooth_points();
    const long next = random();
    auto expected = filled(64);
    int32 expectedCount = 64;
    make_color_path(p.n, p.h, p.s, p.v, expected.data(), &expectedCount);

    srandom(seed);
    auto colors = filled(64);
    int32 count = 64;
    make_smooth_colormap(colors.data(), &count);
    ASSERT_EQ(count, expectedCount);
    ASSERT_EQ(colors, expected);
    ASSERT_EQ(random(), next);

    // How often the last point had to be compared with the first to be
    // right, so that the loop above shows the rule.
    if (p.n >= 3) {
      const int last = p.n - 1;
      double dh = std::fabs(p.h[last - 1] / 360.0 - p.h[last] / 360.0);
      if (dh > 0.5) dh = 1 - dh;
      const double ds = p.s[last - 1] - p.s[last], dv = p.v[last - 1] - p.v[last];
      redrawnLast += std::sqrt(dh * dh + ds * ds + dv * dv) < 0.2;
    }
  }
  EXPECT_GT(redrawnLast, 0);
}

TEST(SmoothColormap, NoColoursDrawsNothing) {
  srandom(8);
  const long first = random();
  for (int32 n : {0, -1}) {
    srandom(8);
    auto colors = filled(2);
    int32 count = n;
    make_smooth_colormap(colors.data(), &count);
    EXPECT_EQ(count, n);
    EXPECT_EQ(colors, filled(2));
    EXPECT_EQ(random(), first);
  }
}

// ---- rotate_colors ---------------------------------------------------------

TEST(RotateColors, MovesColoursTowardsHigherIndices) {
  const rgb_color A{1, 0, 0, 255}, B{2, 0, 0, 255}, C{3, 0, 0, 255}, D{4, 0, 0, 255};
  struct Case {
    int32 distance;
    std::vector<rgb_color> expected;
  };
  const Case cases[] = {
      {1, {D, A, B, C}},  {-1, {B, C, D, A}}, {5, {D, A, B, C}},
      {4, {A, B, C, D}},  {0, {A, B, C, D}},  {-6, {C, D, A, B}},
      {std::numeric_limits<int32>::max(), {B, C, D, A}},  // 2^31 - 1 = 3 mod 4
      {std::numeric_limits<int32>::min(), {A, B, C, D}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.distance);
    std::vector<rgb_color> colors{A, B, C, D};
    rotate_colors(colors.data(), 4, k.distance);
    EXPECT_EQ(colors, k.expected);
  }
}

TEST(RotateColors, OneColourOrNoneIsLeftAlone) {
  for (int32 n : {1, 0, -4}) {
    auto colors = filled(1);
    colors[0] = rgb_color{9, 8, 7, 6};
    rotate_colors(colors.data(), n, 3);
    EXPECT_EQ(colors[0], (rgb_color{9, 8, 7, 6}));
  }
}

}  // namespace
