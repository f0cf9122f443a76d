// Conversions between rgb_color and HSV: exact bytes (truncated, never
// rounded), clamping, and the tie rules of the reverse conversion.
#include "hsv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>

#include "ColorPrinter.h"

namespace {

rgb_color to_rgb(int32 h, double s, double v) {
  rgb_color c{1, 2, 3, 4};
  hsv_to_rgb(h, s, v, &c);
  return c;
}

struct HsvCase {
  int32 h;
  double s, v;
  rgb_color expected;
};

TEST(HsvToRgb, TableOfColours) {
  const HsvCase cases[] = {
      {0, 1.0, 1.0, {255, 0, 0, 255}},
      {60, 1.0, 1.0, {255, 255, 0, 255}},
      {120, 1.0, 1.0, {0, 255, 0, 255}},
      {180, 1.0, 1.0, {0, 255, 255, 255}},
      {240, 1.0, 1.0, {0, 0, 255, 255}},
      {300, 1.0, 1.0, {255, 0, 255, 255}},
      // Sector 5 with f = 59/60: blue is 4.25, truncated.
      {359, 1.0, 1.0, {255, 0, 4, 255}},
      // Half a step is 127.5, truncated to 127.
      {30, 1.0, 1.0, {255, 127, 0, 255}},
      {90, 0.5, 0.8, {153, 204, 102, 255}},
      {45, 0.25, 0.6, {153, 143, 114, 255}},
      {210, 0.7, 0.9, {68, 149, 229, 255}},
      // Grey whatever the hue; black keeps alpha 255.
      {200, 0.0, 0.5, {127, 127, 127, 255}},
      {77, 0.0, 1.0, {255, 255, 255, 255}},
      {123, 0.8, 0.0, {0, 0, 0, 255}},
  };
  for (const HsvCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "h=" << c.h << " s=" << c.s << " v=" << c.v);
    EXPECT_EQ(to_rgb(c.h, c.s, c.v), c.expected);
  }
}

TEST(HsvToRgb, HueWrapsPastAFullTurn) {
  EXPECT_EQ(to_rgb(360, 1.0, 1.0), to_rgb(0, 1.0, 1.0));
  EXPECT_EQ(to_rgb(780, 0.6, 0.7), to_rgb(60, 0.6, 0.7));
  EXPECT_EQ(to_rgb(std::numeric_limits<int32>::max(), 1.0, 1.0),
                   to_rgb(std::numeric_limits<int32>::max() % 360, 1.0, 1.0));
}

// No caller passes a negative hue; it is taken as the same angle counted
// upwards, so the channels stay within 0..255.
TEST(HsvToRgb, NegativeHueIsTheSameAngleUpwards) {
  EXPECT_EQ(to_rgb(-120, 1.0, 1.0), to_rgb(240, 1.0, 1.0));
  EXPECT_EQ(to_rgb(-1, 0.5, 0.5), to_rgb(359, 0.5, 0.5));
  EXPECT_EQ(to_rgb(std::numeric_limits<int32>::min(), 1.0, 1.0),
            to_rgb(360 + std::numeric_limits<int32>::min() % 360, 1.0, 1.0));
}

TEST(HsvToRgb, SaturationAndValueAreClamped) {
  EXPECT_EQ(to_rgb(100, 1.5, 0.7), to_rgb(100, 1.0, 0.7));
  EXPECT_EQ(to_rgb(100, -3.0, 0.7), to_rgb(100, 0.0, 0.7));
  EXPECT_EQ(to_rgb(100, 0.5, -0.2), to_rgb(100, 0.5, 0.0));
  EXPECT_EQ(to_rgb(100, 0.5, 7.0), to_rgb(100, 0.5, 1.0));
  // NaN would be an undefined conversion to a byte; it counts as 0.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(to_rgb(100, nan, 1.0), to_rgb(100, 0.0, 1.0));
  EXPECT_EQ(to_rgb(100, 1.0, nan), to_rgb(100, 1.0, 0.0));
}

struct RgbCase {
  rgb_color color;
  int32 h;
  double s, v;
};

TEST(RgbToHsv, TableOfColours) {
  const RgbCase cases[] = {
      {{255, 0, 0, 255}, 0, 1.0, 1.0},
      {{0, 255, 0, 255}, 120, 1.0, 1.0},
      {{0, 0, 255, 255}, 240, 1.0, 1.0},
      // Red and blue tie, red is taken; position -1 becomes 5.
      {{255, 0, 255, 255}, 300, 1.0, 1.0},
      {{255, 255, 0, 255}, 60, 1.0, 1.0},
      {{0, 255, 255, 255}, 180, 1.0, 1.0},
      // Truncated, not rounded: 30.1, 209.9 and 329.9.
      {{255, 128, 0, 255}, 30, 1.0, 1.0},
      {{0, 128, 255, 255}, 209, 1.0, 1.0},
      {{255, 0, 128, 255}, 329, 1.0, 1.0},
      {{200, 100, 50, 255}, 20, 0.75, 200 / 255.0},
      {{10, 200, 30, 255}, 126, 190 / 200.0, 200 / 255.0},
      // Greys, black and white: hue 0, saturation 0.
      {{0, 0, 0, 255}, 0, 0.0, 0.0},
      {{128, 128, 128, 255}, 0, 0.0, 128 / 255.0},
      {{255, 255, 255, 255}, 0, 0.0, 1.0},
  };
  for (const RgbCase& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.color.red) << "," << int(c.color.green) << ","
                                    << int(c.color.blue));
    int32 h = -1;
    double s = -1, v = -1;
    rgb_to_hsv(c.color, &h, &s, &v);
    EXPECT_EQ(h, c.h);
    EXPECT_DOUBLE_EQ(s, c.s);
    EXPECT_DOUBLE_EQ(v, c.v);
  }
}

TEST(RgbToHsv, AlphaIsIgnoredAndHueStaysBelow360) {
  for (int32 alpha : {0, 1, 128, 255}) {
    int32 h;
    double s, v;
    rgb_to_hsv(rgb_color{255, 0, 1, static_cast<uint8>(alpha)}, &h, &s, &v);
    EXPECT_EQ(h, 359);
    EXPECT_DOUBLE_EQ(s, 1.0);
    EXPECT_DOUBLE_EQ(v, 1.0);
  }
  // Every colour on the red-to-magenta edge, where the position wraps.
  for (int32 b = 1; b < 256; ++b) {
    int32 h;
    double s, v;
    rgb_to_hsv(rgb_color{255, 0, static_cast<uint8>(b), 255}, &h, &s, &v);
    EXPECT_GE(h, 300);
    EXPECT_LE(h, 359);
  }
}

}  // namespace
