// The erase driver: choice of the effect, the final fill, the colours, and
// views too large for an effect's working list.
#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "Stage.h"
#include "erase.h"
#include "erase_effects.h"
#include "erase_test_helpers.h"

namespace umbra::test {
namespace {

const rgb_color kRed{255, 0, 0, 255};
const rgb_color kBlue{0, 0, 255, 255};
const rgb_color kOrange{200, 100, 50, 255};

// A picture in red, then high orange and low blue.
void paint_picture(Stage& stage) {
  stage->SetHighColor(kRed);
  stage->FillRect(stage->Bounds(), B_SOLID_HIGH);
  stage->SetHighColor(kOrange);
  stage->SetLowColor(kBlue);
}

TEST(EraseFullWindow, LeavesEveryPixelLowAndRestoresTheHighColour) {
  for (int32 mode = 0; mode <= 8; ++mode) {
    // Run to the end at speed 0; cut short at the first pause at speed 400.
    for (const uint32 speed : {0u, 400u}) {
      SCOPED_TRACE(testing::Message() << "mode " << mode << " speed " << speed);
      Stage stage(64, 48);
      paint_picture(stage);
      if (speed) stage.clock().AddInput(1);
      TraceCapture capture;
      srandom(31);
      erase_full_window(&stage.view(), speed, mode);
      EXPECT_EQ(stage.CountPixels(kBlue), 64 * 48);
      EXPECT_EQ(stage->HighColor(), kOrange);
      EXPECT_EQ(stage->LowColor(), kBlue);
      const auto trace = capture.Lines();
      ASSERT_GE(trace.size(), 4u);
      EXPECT_EQ(trace.front(), "high 0 0 255 255");
      EXPECT_EQ(trace[trace.size() - 3], rect_call(0, 0, 63, 47, "low"));
      EXPECT_EQ(trace[trace.size() - 2], "sync");
      EXPECT_EQ(trace.back(), "high 200 100 50 255");
      EXPECT_EQ(count_prefix(trace, "low "), 0);
    }
  }
}

// Pixels of each colour when the first pause starts: the first line is there.
struct at_first_pause {
  int64 high = -1;
  int64 low = -1;
};

at_first_pause erase_and_look(bool full) {
  Stage stage(64, 48);
  paint_picture(stage);
  at_first_pause seen;
  stage.clock().SetObserver([&](bigtime_t, bigtime_t) {
    if (seen.high < 0) {
      seen.high = stage.CountPixels(kOrange);
      seen.low = stage.CountPixels(kBlue);
    }
  });
  srandom(8);
  if (full)
    erase_full_window(&stage.view(), 400, 0);
  else
    erase_window(&stage.view(), 400, 0);
  stage.clock().SetObserver(nullptr);
  EXPECT_EQ(stage.CountPixels(kBlue), 64 * 48);
  EXPECT_EQ(stage->HighColor(), kOrange);
  return seen;
}

TEST(EraseWindow, TheEffectPaintsInTheHighColourAndTheFillInTheLow) {
  const at_first_pause seen = erase_and_look(false);
  // random_lines' first line: a row of 64 pixels or a column of 48.
  EXPECT_TRUE(seen.high == 64 || seen.high == 48) << seen.high;
  EXPECT_EQ(seen.low, 0);
}

TEST(EraseFullWindow, TheEffectPaintsInTheLowColour) {
  const at_first_pause seen = erase_and_look(true);
  EXPECT_EQ(seen.high, 0);
  EXPECT_TRUE(seen.low == 64 || seen.low == 48) << seen.low;
}

// What the driver should do after the given effect: the effect, then the fill.
std::vector<std::string> reference_trace(erase_effect effect, unsigned seed, bool skip_draw) {
  Stage stage(40, 30);
  TraceCapture capture;
  srandom(seed);
  if (skip_draw) random();
  effect(&stage.view(), 0, 25);
  stage->FillRect(stage->Bounds(), B_SOLID_LOW);
  stage->Sync();
  return capture.Lines();
}

std::vector<std::string> driver_trace(int32 mode, unsigned seed) {
  Stage stage(40, 30);
  TraceCapture capture;
  srandom(seed);
  erase_window(&stage.view(), 0, mode);
  return capture.Lines();
}

TEST(EraseWindow, ModesZeroToEightRunTheirEffectWithoutARandomChoice) {
  const auto& effects = effects_by_mode();
  for (int32 mode = 0; mode <= 8; ++mode) {
    SCOPED_TRACE(effects[mode].name);
    for (const unsigned seed : {1u, 2u}) {
      EXPECT_EQ(driver_trace(mode, seed), reference_trace(effects[mode].effect, seed, false));
    }
  }
}

TEST(EraseWindow, OtherModesPickAnEffectAtRandomEachCall) {
  const auto& effects = effects_by_mode();
  for (const int32 mode : {-1, 9, INT_MAX, INT_MIN}) {
    SCOPED_TRACE(testing::Message() << "mode " << mode);
    std::set<long> chosen;
    for (unsigned seed = 1; seed <= 60; ++seed) {
      srandom(seed);
      const long pick = random() % 9;
      chosen.insert(pick);
      EXPECT_EQ(driver_trace(mode, seed), reference_trace(effects[pick].effect, seed, true))
          << "seed " << seed << " should run " << effects[pick].name;
    }
    EXPECT_EQ(chosen.size(), 9u);
  }
}

TEST(EraseWindow, SpeedReachesTheEffectUnchangedWithGranularity25) {
  struct speed_case {
    uint32 speed;
    bigtime_t pause;
  };
  for (const speed_case c : {speed_case{400, 10000}, speed_case{0, 0},
                             speed_case{0xFFFFFFFFu, 4294967271LL}, speed_case{171798692u, 4}}) {
    SCOPED_TRACE(testing::Message() << "speed " << c.speed);
    Stage stage(20, 20);
    erase_window(&stage.view(), c.speed, 4);  // circle_wipe: 64 pauses of speed x 25
    const auto& snoozes = stage.clock().Snoozes();
    EXPECT_EQ(snoozes.size(), 64u);
    for (const bigtime_t s : snoozes) EXPECT_EQ(s, c.pause);
  }
}

TEST(EraseWindow, ZeroExtentViewIsFilledByEveryMode) {
  for (int32 mode = -1; mode <= 8; ++mode) {
    SCOPED_TRACE(testing::Message() << "mode " << mode);
    Stage stage(1, 1);  // bounds 0, 0, 0, 0
    paint_picture(stage);
    srandom(5);
    erase_full_window(&stage.view(), 400, mode);
    EXPECT_EQ(stage.pixel(0, 0), kBlue);
    EXPECT_EQ(stage->HighColor(), kOrange);
  }
}

// A list larger than any real view needs is not allocated: the effect draws
// nothing and the driver's fill remains. The views have no canvas, so only
// the calls are seen.
TEST(EraseWindow, AnEffectWhoseListCannotBeHadLeavesOnlyTheFill) {
  Stage clock_only(1, 1);
  const float huge = 33554432;  // 2^25: W and H above the largest list
  BView square(BRect(0, 0, huge, huge), "square", 0, 0);
  BView strip(BRect(0, 0, huge, 3), "strip", 0, 0);  // random_squares: size 1
  struct failing {
    int32 mode;
    BView* view;
  };
  for (const failing f : {failing{0, &square}, failing{1, &square}, failing{2, &square},
                          failing{3, &square}, failing{7, &square}, failing{8, &strip}}) {
    SCOPED_TRACE(testing::Message() << "mode " << f.mode);
    for (const unsigned seed : {1u, 2u}) {
      TraceCapture capture;
      srandom(seed);
      erase_window(f.view, 400, f.mode);
      const BRect b = f.view->Bounds();
      EXPECT_EQ(capture.Lines(),
                (std::vector<std::string>{rect_call(b.left, b.top, b.right, b.bottom, "low"),
                                          "sync"}));
      EXPECT_EQ(clock_only.clock().SnoozeCount(), 0);
    }
  }
}

// A view turned inside out, or with a NaN size, erases like one of no size.
TEST(EraseEffects, NegativeAndNaNExtentsCountAsZero) {
  Stage clock_only(1, 1);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  BView empty(BRect(0, 0, 0, 0), "empty", 0, 0);
  BView inverted(BRect(0, 0, -5, -7), "inverted", 0, 0);
  BView wide_inverted(BRect(0, 0, 40, -7), "wide", 0, 0);
  BView undefined(BRect(0, 0, nan, nan), "nan", 0, 0);
  BView flat(BRect(0, 0, 40, 0), "flat", 0, 0);
  auto traced = [](BView* view, erase_effect effect) {
    TraceCapture capture;
    srandom(10);
    effect(view, 400, 25);
    return capture.Lines();
  };
  for (const auto& e : effects_by_mode()) {
    SCOPED_TRACE(e.name);
    EXPECT_EQ(traced(&inverted, e.effect), traced(&empty, e.effect));
    EXPECT_EQ(traced(&undefined, e.effect), traced(&empty, e.effect));
    EXPECT_EQ(traced(&wide_inverted, e.effect), traced(&flat, e.effect));
  }
}

TEST(EraseEffects, ViewsOf16384PixelsRunToTheEnd) {
  Stage clock_only(1, 1);
  BView big(BRect(0, 0, 16383, 16383), "big", 0, 0);  // W = H = 16383, no canvas
  const std::pair<const char*, int> drawn[] = {
      {"random_lines", 16383}, {"venetian", 16383},        {"triple_wipe", 8191 + 16383},
      {"quad_wipe", 32766},    {"circle_wipe", 64},        {"three_circle_wipe", 240},
      {"squaretate", 4 * 1310},
  };
  for (const auto& [name, count] : drawn) {
    SCOPED_TRACE(name);
    erase_effect effect = nullptr;
    for (const auto& e : effects_by_mode())
      if (std::string(e.name) == name) effect = e.effect;
    TraceCapture capture;
    srandom(6);
    effect(&big, 0, 25);
    EXPECT_EQ(static_cast<int>(drawing_lines(capture.Lines()).size()), count);
  }
  {
    TraceCapture capture;
    srandom(6);
    random_squares(&big, 0, 25);
    // Size 16383 / 16 ... 16383 / 47: from 17 x 17 up to 48 x 48 squares.
    const size_t squares = drawing_lines(capture.Lines()).size();
    EXPECT_GE(squares, 17u * 17u);
    EXPECT_LE(squares, 48u * 48u);
  }
  // fizzle on one row and on one column of 529 cells, on a real canvas: the
  // multipliers wrap after 30 cells, so every cell still covers itself.
  for (const bool wide : {true, false}) {
    Stage strip(wide ? 16384 : 31, wide ? 31 : 16384);
    srandom(6);
    fizzle(&strip.view(), 0, 25);
    EXPECT_EQ(strip.CountPixels(rgb_color{255, 255, 255, 255}), 16384 * 31) << "wide " << wide;
  }
}

}  // namespace
}  // namespace umbra::test
