// The pictures Inkblot draws: the walk, its mirror images, its colours, and
// the picture left blank when the user is active during the erase.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "InkblotProbe.h"
#include "Message.h"
#include "Stage.h"
#include "TraceLines.h"
#include "colors.h"
#include "hsv.h"

namespace {

using umbra::test::Stage;
using umbra::test::TraceCapture;
using umbra::test::Words;

rgb_color ColorAt(const std::vector<std::string>& w, size_t first) {
  auto byte = [&](size_t k) { return static_cast<uint8>(std::stoi(w[first + k])); };
  return rgb_color{byte(0), byte(1), byte(2), byte(3)};
}

// One XDrawPoints call of the walk: its points and their colour.
struct Batch {
  std::vector<BPoint> points;
  rgb_color color{};
};

// What one Draw logged, split at the eraser's final fill of the view.
struct Picture {
  std::vector<std::string> beforeFill;  // colours, ramp, the erase effect
  std::vector<std::string> afterFill;   // the restored high colour and the walk
  std::vector<Batch> batches;
  int highAfterFill = 0;
  std::vector<rgb_color> highs;  // high colours set after the fill, in order
};

Picture Split(const std::vector<std::string>& lines, const std::string& fillLine) {
  Picture p;
  const auto fill = std::find(lines.rbegin(), lines.rend(), fillLine);
  EXPECT_NE(fill, lines.rend()) << "no final fill";
  const auto at = fill == lines.rend() ? lines.begin() : fill.base();
  p.beforeFill.assign(lines.begin(), at);
  p.afterFill.assign(at, lines.end());
  for (const std::string& line : p.afterFill) {
    const std::vector<std::string> w = Words(line);
    if (w.empty()) continue;
    if (w[0] == "beginlines") {
      p.batches.emplace_back();
    } else if (w[0] == "addline") {
      EXPECT_FALSE(p.batches.empty());
      if (p.batches.empty()) continue;
      const float x0 = std::strtof(w[1].c_str(), nullptr);
      const float y0 = std::strtof(w[2].c_str(), nullptr);
      EXPECT_EQ(w[1], w[3]) << "a point is a line to itself";
      EXPECT_EQ(w[2], w[4]);
      p.batches.back().points.emplace_back(x0, y0);
      p.batches.back().color = ColorAt(w, 5);
    } else if (w[0] == "high") {
      ++p.highAfterFill;
      p.highs.push_back(ColorAt(w, 1));
    }
  }
  return p;
}

class InkblotRun : public ::testing::Test {
 protected:
  static constexpr int32 kWidth = 640;
  static constexpr int32 kHeight = 480;
  static constexpr unsigned kSeed = 4711;

  void Start(BMessage settings) {
    if (!settings.HasInt32("eraseMode")) settings.AddInt32("eraseMode", 0);
    if (!settings.HasInt32("eraseSpeed")) settings.AddInt32("eraseSpeed", 0);
    inkblot.reset();
    stage.reset();  // its clock goes before the next one is installed
    stage = std::make_unique<Stage>(kWidth, kHeight);
    inkblot = std::make_unique<Inkblot>(&settings, 0);
    inkblot->StartSaver(&stage->view(), false);
  }
  Picture Draw() {
    TraceCapture capture;
    srandom(kSeed);
    inkblot->Draw(&stage->view(), 0);
    return Split(capture.Lines(), "fillrect 0 0 639 479 low");
  }

  std::unique_ptr<Stage> stage;
  std::unique_ptr<Inkblot> inkblot;
};

struct Symmetry {
  bool x, y;
};

std::string Name(Symmetry s) {
  return std::string("x=") + (s.x ? "on" : "off") + " y=" + (s.y ? "on" : "off");
}

TEST_F(InkblotRun, MeasuresTheViewAtStart) {
  Start(BMessage());
  EXPECT_EQ(InkblotProbe::xlim(*inkblot), 639.0f);
  EXPECT_EQ(InkblotProbe::ylim(*inkblot), 479.0f);
  ASSERT_NE(InkblotProbe::ramp(*inkblot), nullptr);
}

// Each step plots the walker and its mirror images, in a fixed order; the
// walk starts at (319, 239) on a 640 x 480 view and moves by -4 .. +4.
TEST_F(InkblotRun, StepsPlotTheWalkerAndItsMirrorImages) {
  for (const Symmetry sym : {Symmetry{false, false}, Symmetry{true, false}, Symmetry{false, true},
                             Symmetry{true, true}}) {
    SCOPED_TRACE(Name(sym));
    BMessage settings;
    settings.AddBool("xsymmetry", sym.x);
    settings.AddBool("ysymmetry", sym.y);
    settings.AddInt32("iterations", 500);
    Start(settings);
    const Picture p = Draw();
    ASSERT_EQ(p.batches.size(), 500u);
    const size_t perStep = 1 + sym.x + sym.y + (sym.x && sym.y);
    float lastX = 319, lastY = 239;
    for (size_t i = 0; i < p.batches.size(); ++i) {
      const std::vector<BPoint>& pts = p.batches[i].points;
      ASSERT_EQ(pts.size(), perStep) << i;
      const BPoint w = pts[0];
      ASSERT_EQ(w.x, static_cast<float>(static_cast<int32>(w.x))) << "whole pixels";
      ASSERT_LE(std::abs(w.x - lastX), 4.0f) << i;
      ASSERT_LE(std::abs(w.y - lastY), 4.0f) << i;
      lastX = w.x;
      lastY = w.y;
      std::vector<BPoint> mirrored{w};
      if (sym.x) mirrored.emplace_back(639 - w.x, w.y);
      if (sym.y) mirrored.emplace_back(w.x, 479 - w.y);
      if (sym.x && sym.y) mirrored.emplace_back(639 - w.x, 479 - w.y);
      ASSERT_EQ(pts, mirrored) << i;
    }

    // The picture, colours included, is symmetric about each mirror line in use.
    bool asymmetricX = false;
    for (int32 y = 0; y < kHeight; ++y) {
      for (int32 x = 0; x < kWidth; ++x) {
        const bool sameX = stage->pixel(x, y) == stage->pixel(639 - x, y);
        const bool sameY = stage->pixel(x, y) == stage->pixel(x, 479 - y);
        ASSERT_TRUE(sameX || !sym.x) << x << "," << y;
        ASSERT_TRUE(sameY || !sym.y) << x << "," << y;
        asymmetricX |= !sameX;
      }
    }
    EXPECT_EQ(asymmetricX, !sym.x);
  }
}

// With "offset" 0 the walker never leaves the centre: only the centre pixel
// and its mirror images are drawn.
TEST_F(InkblotRun, ZeroOffsetStaysOnTheCentre) {
  using Pixels = std::vector<std::pair<int32, int32>>;
  struct Case {
    Symmetry sym;
    Pixels pixels;
  };
  const Case cases[] = {
      {{false, false}, {{319, 239}}},
      {{true, false}, {{319, 239}, {320, 239}}},
      {{false, true}, {{319, 239}, {319, 240}}},
      {{true, true}, {{319, 239}, {320, 239}, {319, 240}, {320, 240}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Name(c.sym));
    BMessage settings;
    settings.AddInt32("offset", 0);
    settings.AddBool("xsymmetry", c.sym.x);
    settings.AddBool("ysymmetry", c.sym.y);
    settings.AddInt32("iterations", 100);
    Start(settings);
    const Picture p = Draw();
    EXPECT_EQ(p.batches.size(), 100u);
    EXPECT_EQ(stage->PixelsNot(rgb_color{0, 0, 0, 255}), c.pixels);
  }
}

// Hue b is drawn before hue a; step 0 is drawn in the base colour and step
// i in ramp[i - 1], so the blot's colour walks out along the ramp and back.
TEST_F(InkblotRun, ColoursFollowTheRampOneStepBehind) {
  BMessage settings;
  settings.AddInt32("iterations", 64);
  Start(settings);
  const Picture p = Draw();

  srandom(kSeed);
  rgb_color base;
  hsv_to_rgb(static_cast<int32>(random() % 360), 1.0, 1.0, &base);
  const int32 hb = static_cast<int32>(random() % 360);
  const int32 ha = static_cast<int32>(random() % 360);
  std::vector<rgb_color> expected(64);
  int32 count = 64;
  make_color_ramp(ha, 1.0, 1.0, hb, 1.0, 1.0, expected.data(), &count, true);

  const rgb_color* ramp = InkblotProbe::ramp(*inkblot);
  ASSERT_TRUE(std::equal(expected.begin(), expected.end(), ramp));
  ASSERT_EQ(p.batches.size(), 64u);
  EXPECT_EQ(p.batches[0].color, base);
  for (size_t i = 1; i < 64; ++i) EXPECT_EQ(p.batches[i].color, ramp[i - 1]) << i;
  // The eraser gives back the base colour, then each step sets the next.
  ASSERT_EQ(p.highs.size(), 65u);
  EXPECT_EQ(p.highs[0], base);
  for (size_t i = 0; i < 64; ++i) EXPECT_EQ(p.highs[i + 1], ramp[i]) << i;
  EXPECT_EQ(stage->view().HighColor(), ramp[63]);
  EXPECT_EQ(stage->view().LowColor(), (rgb_color{0, 0, 0, 255}));
}

TEST_F(InkblotRun, MonochromeDrawsTheWholePictureInTheBaseColour) {
  BMessage settings;
  settings.AddBool("monochrome", true);
  settings.AddInt32("iterations", 2000);
  const rgb_color background{0, 0, 80, 255};
  settings.AddData("background", B_RGB_COLOR_TYPE, &background, sizeof background);
  Start(settings);
  const Picture p = Draw();

  srandom(kSeed);
  rgb_color base;
  hsv_to_rgb(static_cast<int32>(random() % 360), 1.0, 1.0, &base);
  ASSERT_EQ(p.batches.size(), 2000u);
  for (const Batch& b : p.batches) ASSERT_EQ(b.color, base);
  EXPECT_EQ(p.highs, std::vector<rgb_color>{base});
  const int64 drawn = stage->CountPixels(base);
  EXPECT_GT(drawn, 0);
  EXPECT_EQ(drawn + stage->CountPixels(background), int64{kWidth} * kHeight);
}

TEST_F(InkblotRun, ZeroIterationsLeaveTheViewErased) {
  BMessage settings;
  settings.AddInt32("iterations", 0);
  const rgb_color background{10, 20, 30, 255};
  settings.AddData("background", B_RGB_COLOR_TYPE, &background, sizeof background);
  Start(settings);
  stage->canvas().Fill(umbra::pack_opaque(rgb_color{255, 255, 255, 255}));
  const Picture p = Draw();
  EXPECT_TRUE(p.batches.empty());
  EXPECT_EQ(stage->CountPixels(background), int64{kWidth} * kHeight);
}

// Input that arrives while the eraser runs ends the picture before the walk:
// the view is left blank in the background colour, whichever effect ran.
TEST_F(InkblotRun, InputDuringTheEraseLeavesThePictureBlank) {
  const rgb_color background{10, 20, 30, 255};
  for (int32 mode = -1; mode <= 8; ++mode) {
    SCOPED_TRACE(mode);
    BMessage settings;
    settings.AddInt32("eraseMode", mode);
    settings.AddInt32("eraseSpeed", 400);
    settings.AddData("background", B_RGB_COLOR_TYPE, &background, sizeof background);
    Start(settings);
    stage->canvas().Fill(umbra::pack_opaque(rgb_color{255, 255, 255, 255}));
    stage->clock().AddInput(1);
    const Picture p = Draw();
    EXPECT_GT(stage->clock().SnoozeCount(), 0);
    EXPECT_TRUE(p.batches.empty());
    EXPECT_EQ(stage->CountPixels(background), int64{kWidth} * kHeight);
  }
}

// Without input the same erase runs to its end and the walk follows.
TEST_F(InkblotRun, PausesAloneDoNotEndThePicture) {
  BMessage settings;
  settings.AddInt32("eraseMode", 0);
  settings.AddInt32("eraseSpeed", 400);
  settings.AddInt32("iterations", 300);
  Start(settings);
  const Picture p = Draw();
  EXPECT_GT(stage->clock().SnoozeCount(), 0);
  EXPECT_EQ(p.batches.size(), 300u);
}

}  // namespace
