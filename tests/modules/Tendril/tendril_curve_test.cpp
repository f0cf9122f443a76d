// The curves Tendril draws and the cycle of pictures and erases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Message.h"
#include "Stage.h"
#include "TendrilProbe.h"
#include "TraceLines.h"

namespace {

using umbra::test::Stage;
using umbra::test::TraceCapture;
using umbra::test::Words;

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

struct Segment {
  float x0, y0, x1, y1;
  rgb_color color;
};

// The addline lines of a log, in order.
std::vector<Segment> Segments(const std::vector<std::string>& lines) {
  std::vector<Segment> out;
  for (const std::string& line : lines) {
    if (!StartsWith(line, "addline ")) continue;
    const std::vector<std::string> w = Words(line);
    EXPECT_EQ(w.size(), 9u) << line;
    if (w.size() != 9) continue;
    auto byte = [&](int k) { return static_cast<uint8>(std::stoi(w[k])); };
    out.push_back(Segment{std::strtof(w[1].c_str(), nullptr), std::strtof(w[2].c_str(), nullptr),
                          std::strtof(w[3].c_str(), nullptr), std::strtof(w[4].c_str(), nullptr),
                          rgb_color{byte(5), byte(6), byte(7), byte(8)}});
  }
  return out;
}

int CountStarting(const std::vector<std::string>& lines, const char* prefix) {
  int n = 0;
  for (const std::string& line : lines) n += StartsWith(line, prefix);
  return n;
}

// A Tendril on a stage, started, with the log of each Draw kept apart.
class TendrilRun : public ::testing::Test {
 protected:
  void Start(int32 width, int32 height, BMessage settings = BMessage()) {
    tendril.reset();
    stage.reset();  // its clock goes before the next one is installed
    stage = std::make_unique<Stage>(width, height);
    tendril = std::make_unique<Tendril>(&settings, 0);
    srandom(20240611);
    tendril->StartSaver(&stage->view(), false);
  }
  std::vector<std::string> Draw(int32 frame) {
    TraceCapture capture;
    tendril->Draw(&stage->view(), frame);
    return capture.Lines();
  }
  GrowthState& state() { return *TendrilProbe::state(*tendril); }

  std::unique_ptr<Stage> stage;
  std::unique_ptr<Tendril> tendril;
};

TEST_F(TendrilRun, EachCurveStartsAtItsCentreWithAStepToTheRight) {
  BMessage settings;
  settings.AddInt32("colormapKind", 2);
  Start(640, 480, settings);
  for (int32 frame = 0; frame < 12; ++frame) {
    SCOPED_TRACE(frame);
    state().curvesLeft = 100;  // no erase here
    const std::vector<std::string> lines = Draw(frame);
    const GrowthState& s = state();

    EXPECT_GE(s.centerX, 0.0f);
    EXPECT_LT(s.centerX, 639.0f);
    EXPECT_GE(s.centerY, 0.0f);
    EXPECT_LT(s.centerY, 479.0f);
    EXPECT_GE(s.angleStep, 60);
    EXPECT_LE(s.angleStep, 779);
    EXPECT_GE(s.segments, 100);
    EXPECT_LE(s.segments, 3099);
    EXPECT_EQ(s.scale % s.segments, 0);
    EXPECT_GE(s.scale / s.segments, 10);
    EXPECT_LE(s.scale / s.segments, 19);

    EXPECT_EQ(CountStarting(lines, "beginlines "), 1);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "beginlines " + std::to_string(s.segments)),
              lines.end());
    const std::vector<Segment> segs = Segments(lines);
    ASSERT_EQ(segs.size(), static_cast<size_t>(s.segments));
    EXPECT_EQ(segs[0].x0, s.centerX);
    EXPECT_EQ(segs[0].y0, s.centerY);
    EXPECT_EQ(segs[0].x1, 1.0f / s.scale + s.centerX);
    EXPECT_EQ(segs[0].y1, s.centerY);
    // The curve is one connected chain.
    for (size_t i = 1; i < segs.size(); ++i) {
      ASSERT_EQ(segs[i].x0, segs[i - 1].x1) << i;
      ASSERT_EQ(segs[i].y0, segs[i - 1].y1) << i;
    }
    // Every segment takes its colour from the map.
    const rgb_color* map = TendrilProbe::colorMap(*tendril);
    for (const Segment& seg : segs) {
      bool found = false;
      for (uint32 k = 0; k < TendrilProbe::ncolors(*tendril) && !found; ++k)
        found = map[k] == seg.color;
      ASSERT_TRUE(found);
    }
  }
}

TEST_F(TendrilRun, FrameZeroStartsFromTheLowColour) {
  // Random colours of this kind never have a channel of 255.
  BMessage settings;
  settings.AddInt32("colormapKind", 2);
  settings.AddBool("brightColors", false);
  Start(64, 48, settings);
  const rgb_color white{255, 255, 255, 255};
  stage->view().SetLowColor(rgb_color{10, 20, 30, 255});
  stage->canvas().Fill(umbra::pack_opaque(white));
  state().curvesLeft = 100;
  Draw(0);
  EXPECT_EQ(stage->CountPixels(white), 0);
  EXPECT_GT(stage->CountPixels(rgb_color{10, 20, 30, 255}), 0);

  // Later frames draw over what is there.
  stage->canvas().Fill(umbra::pack_opaque(white));
  Draw(1);
  EXPECT_GT(stage->CountPixels(white), 0);
}

// With the countdown armed to 30, 29 curves make the first picture; the
// erasing Draw draws the first curve of the next, and each later picture
// holds as many curves as the countdown was re-armed with.
TEST_F(TendrilRun, CountdownErasesAndRenewsTheColourMap) {
  BMessage settings;
  settings.AddInt32("eraseMode", 0);
  settings.AddInt32("eraseSpeed", 0);
  settings.AddInt32("colormapKind", 2);
  Start(64, 48, settings);
  state().curvesLeft = 30;

  std::vector<int32> erases;
  std::vector<int32> rearmed;
  std::vector<rgb_color> before;
  const uint32 n = TendrilProbe::ncolors(*tendril);
  for (int32 frame = 0; frame < 400; ++frame) {
    const rgb_color* map = TendrilProbe::colorMap(*tendril);
    before.assign(map, map + n);
    const std::vector<std::string> lines = Draw(frame);
    ASSERT_EQ(CountStarting(lines, "beginlines "), 1) << frame;
    // Tendril never sets the high colour itself: only the eraser does.
    const bool erased = CountStarting(lines, "high ") > 0;
    const rgb_color* after = TendrilProbe::colorMap(*tendril);
    const bool renewed = !std::equal(before.begin(), before.end(), after);
    EXPECT_EQ(erased, renewed) << frame;
    if (erased) {
      erases.push_back(frame);
      rearmed.push_back(state().curvesLeft);
      EXPECT_GE(state().curvesLeft, 30);
      EXPECT_LE(state().curvesLeft, 129);
      // The erase comes before the curve.
      size_t highAt = 0, beginAt = 0;
      for (size_t i = 0; i < lines.size(); ++i) {
        if (StartsWith(lines[i], "high ") && highAt == 0) highAt = i + 1;
        if (StartsWith(lines[i], "beginlines ")) beginAt = i + 1;
      }
      EXPECT_LT(highAt, beginAt);
    }
  }
  ASSERT_GE(erases.size(), 3u);
  EXPECT_EQ(erases[0], 29);
  for (size_t k = 1; k < erases.size(); ++k)
    EXPECT_EQ(erases[k] - erases[k - 1], rearmed[k - 1]) << k;
}

TEST_F(TendrilRun, StartSaverArmsTheCountdownAndAMap) {
  Start(64, 48);
  EXPECT_GE(state().curvesLeft, 30);
  EXPECT_LE(state().curvesLeft, 129);
  ASSERT_NE(TendrilProbe::colorMap(*tendril), nullptr);
  // A second run keeps the state record and re-arms the countdown.
  GrowthState* first = TendrilProbe::state(*tendril);
  state().curvesLeft = 1000;
  tendril->StartSaver(&stage->view(), false);
  EXPECT_EQ(TendrilProbe::state(*tendril), first);
  EXPECT_LE(state().curvesLeft, 129);
}

// 779 * 3098 * 3099 / 2 passes 2^31 - 1: the turn value wraps to negative
// values and the curve goes on with the wrapped value as its angle.
TEST_F(TendrilRun, AngleWrapsPastTheSigned32BitRange) {
  Start(640, 480);
  GrowthState& s = state();
  s.centerX = 320;
  s.centerY = 240;
  s.segments = 3099;
  s.angleStep = 779;
  s.scale = 10 * 3099;
  TraceCapture capture;
  TendrilProbe::GrowCurve(*tendril, &stage->view());
  const std::vector<Segment> segs = Segments(capture.Lines());
  ASSERT_EQ(segs.size(), 3099u);

  const int64 total = 779LL * 3098 * 3099 / 2;
  ASSERT_GT(total, INT32_MAX);
  EXPECT_EQ(s.angle, static_cast<int32>(total - (1LL << 32)));
  EXPECT_LT(s.angle, 0);

  // The same walk with the angle kept in 64 bits and reduced to 32 bits
  // where it is used.
  int64 wide = 0;
  float nextX = 1.0f, nextY = 0.0f;
  int32 firstWrapped = -1;
  for (int32 i = 0; i < 3099; ++i) {
    const float endX = nextX / s.scale + s.centerX;
    const float endY = nextY / s.scale + s.centerY;
    ASSERT_EQ(segs[i].x1, endX) << i;
    ASSERT_EQ(segs[i].y1, endY) << i;
    ASSERT_TRUE(std::isfinite(segs[i].x1) && std::isfinite(segs[i].y1)) << i;
    wide += static_cast<int64>(i) * 779;
    const int32 angle = static_cast<int32>(static_cast<uint32>(static_cast<uint64>(wide)));
    if (angle < 0 && wide > INT32_MAX && firstWrapped < 0) firstWrapped = i;
    nextX = static_cast<float>(nextX + std::cos(angle) * 360.0 / 6.283185307179586 * i);
    nextY = static_cast<float>(nextY + std::sin(angle) * 360.0 / 6.283185307179586 * i);
  }
  EXPECT_GT(firstWrapped, 0);
  EXPECT_LT(firstWrapped, 3098);
}

// A view 1 pixel wide or high has a zero extent; its curves start on that
// edge instead of dividing by zero.
TEST_F(TendrilRun, ZeroExtentViewsDrawFiniteCurves) {
  struct Case {
    int32 width, height;
  };
  for (const Case c : {Case{1, 1}, Case{1, 50}, Case{50, 1}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    Start(c.width, c.height);
    for (int32 frame = 0; frame < 3; ++frame) {
      state().curvesLeft = 100;
      const std::vector<Segment> segs = Segments(Draw(frame));
      ASSERT_FALSE(segs.empty());
      if (c.width == 1) {
        EXPECT_EQ(state().centerX, 0.0f);
      } else {
        EXPECT_LT(state().centerX, c.width - 1.0f);
      }
      if (c.height == 1) {
        EXPECT_EQ(state().centerY, 0.0f);
      } else {
        EXPECT_LT(state().centerY, c.height - 1.0f);
      }
      for (const Segment& seg : segs)
        ASSERT_TRUE(std::isfinite(seg.x0) && std::isfinite(seg.y0) && std::isfinite(seg.x1) &&
                    std::isfinite(seg.y1));
    }
  }
}

TEST_F(TendrilRun, SingleColourMapColoursEverySegment) {
  BMessage settings;
  settings.AddInt32("ncolors", 0);
  Start(64, 48, settings);
  state().curvesLeft = 100;
  const std::vector<Segment> segs = Segments(Draw(0));
  ASSERT_FALSE(segs.empty());
  const rgb_color only = TendrilProbe::colorMap(*tendril)[0];
  for (const Segment& seg : segs) ASSERT_EQ(seg.color, only);
}

}  // namespace
