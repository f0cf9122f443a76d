// How Wavetrail lays out its figure, moves it and clears it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "Message.h"
#include "Stage.h"
#include "TraceLines.h"
#include "WavetrailProbe.h"

namespace {

using umbra::test::Stage;
using umbra::test::CountKeyword;
using umbra::test::TraceCapture;

// Runs Wavetrail on a Stage of a chosen size and checks it from three sides: the traced drawing
// calls, the stage's pixels and the internal state read through WavetrailProbe. Apart from the
// last test, each one builds a module, calls StartSaver and then Draw, passing the frame number
// itself. StartSaver fits the figure to the view, so the table, the colour map and the line count
// are read after it. The phases survive a second StartSaver, while the rates, the step count and
// the colour position start anew.
constexpr rgb_color kBlack = {0, 0, 0, 255};

// The settings record is a local that is gone on return, so the module has to take its values from
// it in the constructor.
std::unique_ptr<Wavetrail> MakeWavetrail(int32 count, int32 cycles, int32 ncolors = 64) {
  BMessage settings;
  settings.AddInt32("count", count);
  settings.AddInt32("cycles", cycles);
  settings.AddInt32("ncolors", ncolors);
  return std::make_unique<Wavetrail>(&settings, 0);
}

// One case: raw settings, which may be zero or negative, and what they come to. Each line gets
// cycles / lines points in whole numbers, so 1000 cycles on 3 lines give 333 each and 999 in all.
struct LineCase {
  int32 count, cycles;
  int32 lines;   // lines of the figure
  int32 points;  // points drawn per frame
};

// GoogleTest prints a parameter through this operator, so a failing case is named by its settings.
std::ostream& operator<<(std::ostream& os, const LineCase& c) {
  return os << "count " << c.count << " cycles " << c.cycles;
}

class WavetrailLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(WavetrailLines, FrameDrawsLinesTimesPointsPerLine) {
  const LineCase c = GetParam();
  auto w = MakeWavetrail(c.count, c.cycles);
  Stage stage(320, 240);
  srandom(4);
  w->StartSaver(&stage.view(), false);
  EXPECT_EQ(WavetrailProbe::lineCount(*w), c.lines);
  for (int32 frame = 0; frame < 2; ++frame) {
    TraceCapture trace;
    w->Draw(&stage.view(), frame);
    const auto lines = trace.Lines();
    // One batch of at most 255 points, else one stroke per point; the clear
    // of later frames is a rectangle, not a line.
    EXPECT_EQ(CountKeyword(lines, "addline") + CountKeyword(lines, "line"), c.points) << frame;
    // The batch is opened even for an empty figure: 10 cycles on 20 lines leave 0 points per line,
    // and the trace still holds "beginlines 0".
    if (c.points <= 255) {
      EXPECT_EQ(CountKeyword(lines, "beginlines"), 1);
      EXPECT_NE(std::find(lines.begin(), lines.end(), "beginlines " + std::to_string(c.points)),
                lines.end());
    }
  }
}

// Counts of 0 and -1 both give one line. 255 cycles on 7 lines give 36 points each, 252 in all.
// Zero cycles draw nothing, whereas -5 cycles count as 1.
INSTANTIATE_TEST_SUITE_P(Counts, WavetrailLines,
                         ::testing::Values(LineCase{10, 1500, 10, 1500}, LineCase{3, 1000, 3, 999},
                                           LineCase{0, 1500, 1, 1500}, LineCase{-1, 1500, 1, 1500},
                                           LineCase{1, 200, 1, 200}, LineCase{7, 255, 7, 252},
                                           LineCase{20, 10, 20, 0}, LineCase{11, 10, 11, 0},
                                           LineCase{4, 0, 4, 0}, LineCase{1, -5, 1, 1}));

TEST(WavetrailFigure, NegativeCountChoosesOneToKLinesAtEachStart) {
  auto w = MakeWavetrail(-4, 1500);
  Stage stage(320, 240);
  bool seen[5] = {};
  for (int32 seed = 1; seed <= 40; ++seed) {
    srandom(seed);
    // Predicts the choice by making the same draw from the same seed; the second srandom rewinds
    // the generator. This holds only while the first random() in StartSaver is the one that picks
    // the line count.
    const int32 expected = static_cast<int32>(random() % 4 + 1);
    srandom(seed);
    w->StartSaver(&stage.view(), false);
    ASSERT_EQ(WavetrailProbe::lineCount(*w), expected) << seed;
    seen[expected] = true;
    TraceCapture trace;
    w->Draw(&stage.view(), 1);
    // Even 4 lines get 375 points each, so the total stays at 1500, above the 255 of a batch, and
    // each point is traced as its own "line".
    EXPECT_EQ(CountKeyword(trace.Lines(), "line"), expected * (1500 / expected));
  }
  for (int32 n = 1; n <= 4; ++n) EXPECT_TRUE(seen[n]) << n;
}

// On a square view the table spans the view exactly: its middle, its peak,
// its trough.
TEST(WavetrailFigure, PointsReadTheShapedSineTable) {
  auto w = MakeWavetrail(1, 1000);
  Stage stage(101, 101);  // measures 100 x 100: radius 50, no stretch
  w->StartSaver(&stage.view(), false);
  // The values below fit one sine period in 1000 steps, entry i being 50 + 50 * s * |s| with s =
  // sin(2 pi i / 1000). Entry 125 is 50 + 50 * 0.5 = 75 and entry 875 is 50 - 25 = 25.
  const float* table = WavetrailProbe::sineTable(*w);
  EXPECT_FLOAT_EQ(table[0], 50);
  EXPECT_FLOAT_EQ(table[250], 100);
  EXPECT_NEAR(table[500], 50, 1e-5);
  EXPECT_FLOAT_EQ(table[750], 0);
  EXPECT_NEAR(table[125], 75, 1e-4);  // sin 45 degrees, squared: one half
  EXPECT_NEAR(table[875], 25, 1e-4);  // the sign stays

  w->Draw(&stage.view(), 0);
  const BPoint* p = WavetrailProbe::points(*w);
  // With one line, zero phases and both point steps at 1, point i reads entry i for x and for y,
  // so the figure is the diagonal from corner to corner.
  EXPECT_EQ(p[0], BPoint(50, 50));
  EXPECT_EQ(p[250], BPoint(100, 100));
  EXPECT_EQ(p[750], BPoint(0, 0));
  const rgb_color color = WavetrailProbe::colorMap(*w)[0];
  // The pixel is compared with the map's colour at alpha 255, so the map's own alpha plays no
  // part.
  EXPECT_EQ(stage.pixel(100, 100), (rgb_color{color.red, color.green, color.blue, 255}));
  EXPECT_EQ(stage.pixel(0, 0), (rgb_color{color.red, color.green, color.blue, 255}));
}

// The last line is stored first; each further line starts 8 table steps on
// in x and 10 in y, and next frame every line reads where the one above it
// read before.
TEST(WavetrailFigure, LinesAreShiftedAlongTheTableAndDriftEachFrame) {
  auto w = MakeWavetrail(2, 1000);
  Stage stage(101, 101);
  w->StartSaver(&stage.view(), false);
  const float* table = WavetrailProbe::sineTable(*w);
  w->Draw(&stage.view(), 0);
  // Copied, because this frame is compared with the next one after the module has drawn again.
  const std::vector<BPoint> first(WavetrailProbe::points(*w), WavetrailProbe::points(*w) + 1000);
  // The highest entry read is 10 + 499 = 509, so no index has to wrap at 1000 here.
  for (int32 i = 0; i < 500; ++i) {
    ASSERT_EQ(first[i], BPoint(table[8 + i], table[10 + i])) << i;
    ASSERT_EQ(first[500 + i], BPoint(table[i], table[i])) << i;
  }
  // A frame moves each phase by exactly one line step, which is why a line lands where its
  // neighbour was.
  EXPECT_EQ(WavetrailProbe::phaseX(*w), 8);
  EXPECT_EQ(WavetrailProbe::phaseY(*w), 10);

  w->Draw(&stage.view(), 1);
  const BPoint* second = WavetrailProbe::points(*w);
  for (int32 i = 0; i < 500; ++i) ASSERT_EQ(second[500 + i], first[i]) << i;
}

TEST(WavetrailFigure, WideViewIsStretchedAcross) {
  auto w = MakeWavetrail(1, 1000);
  Stage stage(640, 480);  // measures 639 x 479
  w->StartSaver(&stage.view(), false);
  // The shorter side sets the radius, 479 / 2, and the longer side is reached by the stretch.
  EXPECT_FLOAT_EQ(WavetrailProbe::radius(*w), 239.5f);
  EXPECT_FLOAT_EQ(WavetrailProbe::scaleX(*w), 639.0f / 479.0f);
  EXPECT_FLOAT_EQ(WavetrailProbe::scaleY(*w), 1);
  w->Draw(&stage.view(), 0);
  const BPoint* p = WavetrailProbe::points(*w);
  float minX = p[0].x, maxX = p[0].x, minY = p[0].y, maxY = p[0].y;
  for (int32 i = 0; i < 1000; ++i) {
    minX = std::min(minX, p[i].x);
    maxX = std::max(maxX, p[i].x);
    minY = std::min(minY, p[i].y);
    maxY = std::max(maxY, p[i].y);
  }
  // The table's 0 to 479 times 639 / 479 spans 639 across, starting at 80, which equals half the
  // width less the radius: 319.5 - 239.5.
  EXPECT_NEAR(minX, 80, 1e-3);
  EXPECT_NEAR(maxX, 719, 1e-3);
  EXPECT_NEAR(minY, 0, 1e-3);
  EXPECT_NEAR(maxY, 479, 1e-3);
}

struct RadiusCase {
  int32 width, height;
  float radius;
};

std::ostream& operator<<(std::ostream& os, const RadiusCase& c) {
  return os << c.width << "x" << c.height;
}

class WavetrailRadius : public ::testing::TestWithParam<RadiusCase> {};

// The radius is half the shorter measured side, but not below 1: 2x9 measures 1 x 8, whose half of
// 0.5 is raised to 1, and 41x7 measures 40 x 6, giving 3.
TEST_P(WavetrailRadius, SmallViewsGetARadiusOfAtLeastOne) {
  const RadiusCase c = GetParam();
  auto w = MakeWavetrail(10, 1500);
  Stage stage(c.width, c.height);
  w->StartSaver(&stage.view(), false);
  EXPECT_FLOAT_EQ(WavetrailProbe::radius(*w), c.radius);
  // A comparison with NaN is false, so this also catches a stretch computed as 0 / 0 on the 1x1
  // view, which measures 0 x 0.
  EXPECT_GE(WavetrailProbe::scaleX(*w), 1);
  EXPECT_GE(WavetrailProbe::scaleY(*w), 1);
  w->Draw(&stage.view(), 0);
  w->Draw(&stage.view(), 1);
}

INSTANTIATE_TEST_SUITE_P(Sizes, WavetrailRadius,
                         ::testing::Values(RadiusCase{1, 1, 1}, RadiusCase{3, 3, 1},
                                           RadiusCase{2, 9, 1}, RadiusCase{5, 5, 2},
                                           RadiusCase{41, 7, 3}));

TEST(WavetrailFigure, PhasesStartAtZeroWrapAndCarryOverRuns) {
  auto w = MakeWavetrail(10, 100);
  Stage stage(64, 64);
  EXPECT_EQ(WavetrailProbe::phaseX(*w), 0);
  EXPECT_EQ(WavetrailProbe::phaseY(*w), 0);
  w->StartSaver(&stage.view(), false);
  EXPECT_EQ(WavetrailProbe::phaseX(*w), 0);
  EXPECT_EQ(WavetrailProbe::phaseY(*w), 0);
  w->Draw(&stage.view(), 0);
  w->Draw(&stage.view(), 1);
  EXPECT_EQ(WavetrailProbe::phaseX(*w), 16);
  EXPECT_EQ(WavetrailProbe::phaseY(*w), 20);
  w->StartSaver(&stage.view(), false);
  EXPECT_EQ(WavetrailProbe::phaseX(*w), 16);
  EXPECT_EQ(WavetrailProbe::phaseY(*w), 20);
  // The probe hands out references, so the phases can be put just short of the wrap: 996 + 8
  // becomes 4 and 995 + 10 becomes 5.
  WavetrailProbe::phaseX(*w) = 996;
  WavetrailProbe::phaseY(*w) = 995;
  w->Draw(&stage.view(), 0);
  EXPECT_EQ(WavetrailProbe::phaseX(*w), 4);
  EXPECT_EQ(WavetrailProbe::phaseY(*w), 5);
}

TEST(WavetrailFigure, FrameZeroDrawsOverTheViewLaterFramesClearFirst) {
  auto w = MakeWavetrail(1, 50);
  Stage stage(64, 48);
  w->StartSaver(&stage.view(), false);
  stage.canvas().Fill(umbra::pack_opaque(rgb_color{255, 255, 255, 255}));
  {
    TraceCapture trace;
    w->Draw(&stage.view(), 0);
    EXPECT_EQ(CountKeyword(trace.Lines(), "fillrect"), 0);
    // 50 points can change at most 50 pixels, and the first ones share a pixel because the squared
    // sine hardly moves near zero.
    EXPECT_GT(stage.CountPixels(rgb_color{255, 255, 255, 255}), 64 * 48 - 50);
  }
  {
    TraceCapture trace;
    w->Draw(&stage.view(), 1);
    const auto lines = trace.Lines();
    ASSERT_GE(lines.size(), 2u);
    // The rectangle's edges are inclusive, hence 63 and 47 for 64 x 48, and it is filled with the
    // low colour. The clear has to come before the points or it would wipe them.
    EXPECT_EQ(lines[0], "fillrect 0 0 63 47 low");
    EXPECT_EQ(lines[1], "sync");
    EXPECT_EQ(stage.CountPixels(rgb_color{255, 255, 255, 255}), 0);
  }
}

// The view is left black at the end of frames 499, 999, 1499, ...; the y
// rates change at the end of frames 999, 1999, ...
TEST(WavetrailFigure, ClearsEvery500FramesAndChangesRatesEvery1000) {
  auto w = MakeWavetrail(1, 50);
  Stage stage(48, 48);  // square: every point of the figure lies in the view
  w->StartSaver(&stage.view(), false);
  for (int32 frame = 0; frame <= 2000; ++frame) {
    w->Draw(&stage.view(), frame);
    const bool cleared = stage.CountPixels(kBlack) == 48 * 48;
    ASSERT_EQ(cleared, frame % 500 == 499) << frame;
    // Frame 999 gives 1 change, so the line step is 11 and the point step 2; frame 1999 gives 2,
    // so they are 12 and 1.
    const int32 changes = (frame + 1) / 1000;
    ASSERT_EQ(WavetrailProbe::lineStepY(*w), 10 + changes) << frame;
    ASSERT_EQ(WavetrailProbe::pointStepY(*w), 1 + changes % 2) << frame;
    ASSERT_EQ(WavetrailProbe::lineStepX(*w), 8) << frame;
    ASSERT_EQ(WavetrailProbe::pointStepX(*w), 1) << frame;
    if (frame == 498) {
      EXPECT_EQ(WavetrailProbe::stepCount(*w), 499u);
    }
    if (frame == 499) {
      // The count goes up by one a frame, but on reaching 500 it jumps to 2500, and on reaching
      // 3000 it returns to 0. Both turns clear the view; only the second changes the rates.
      EXPECT_EQ(WavetrailProbe::stepCount(*w), 2500u);
    }
    if (frame == 998) {
      EXPECT_EQ(WavetrailProbe::stepCount(*w), 2999u);
    }
    if (frame == 999) {
      EXPECT_EQ(WavetrailProbe::stepCount(*w), 0u);
    }
  }
  // StartSaver restores the rates and the count.
  w->StartSaver(&stage.view(), false);
  EXPECT_EQ(WavetrailProbe::lineStepY(*w), 10);
  EXPECT_EQ(WavetrailProbe::pointStepY(*w), 1);
  EXPECT_EQ(WavetrailProbe::stepCount(*w), 0u);
}

TEST(WavetrailFigure, LineStepYCountsUpTo30ThenStartsAtOne) {
  auto w = MakeWavetrail(1, 20);
  Stage stage(16, 16);
  w->StartSaver(&stage.view(), false);
  std::vector<float> steps;
  for (int32 frame = 0; frame < 22000; ++frame) {
    w->Draw(&stage.view(), frame);
    // Sampled right after each change, 22 times in all: 11 to 30, then 1 and 2.
    if (frame % 1000 == 999) steps.push_back(WavetrailProbe::lineStepY(*w));
  }
  std::vector<float> expected;
  for (int32 k = 11; k <= 30; ++k) expected.push_back(static_cast<float>(k));
  expected.push_back(1);
  expected.push_back(2);
  EXPECT_EQ(steps, expected);
}

TEST(WavetrailFigure, ColourStepsThroughTheMapOnePerFrame) {
  auto w = MakeWavetrail(2, 10, 3);
  Stage stage(32, 32);
  w->StartSaver(&stage.view(), false);
  const rgb_color* map = WavetrailProbe::colorMap(*w);
  for (int32 frame = 0; frame < 7; ++frame) {
    w->Draw(&stage.view(), frame);
    EXPECT_EQ(stage->HighColor(), map[frame % 3]) << frame;
  }
  // A new run starts again at the first colour, of a new map.
  w->StartSaver(&stage.view(), false);
  // The map is fetched again below, since the pointer taken above belongs to the first run.
  w->Draw(&stage.view(), 0);
  EXPECT_EQ(stage->HighColor(), WavetrailProbe::colorMap(*w)[0]);
}

TEST(WavetrailFigure, ZeroColoursDrawInTheOneColourOfTheMap) {
  auto w = MakeWavetrail(3, 30, 0);
  Stage stage(32, 32);
  w->StartSaver(&stage.view(), false);
  const rgb_color only = WavetrailProbe::colorMap(*w)[0];
  for (int32 frame = 0; frame < 5; ++frame) {
    w->Draw(&stage.view(), frame);
    EXPECT_EQ(stage->HighColor(), only);
    EXPECT_EQ(WavetrailProbe::colorIndex(*w), 0u);
  }
  BMessage saved;
  w->SaveState(&saved);
  int32 ncolors = -1;
  // The record keeps the 0 that was read, although the run used a map of one colour.
  saved.FindInt32("ncolors", &ncolors);
  EXPECT_EQ(ncolors, 0);
}

TEST(WavetrailFigure, DrawBeforeStartSaverDoesNothing) {
  auto w = MakeWavetrail(10, 1500);
  Stage stage(64, 64);
  TraceCapture trace;
  // Frame 3 would normally clear first, so the empty trace rules out the clear as well as the
  // points.
  w->Draw(&stage.view(), 3);
  EXPECT_TRUE(trace.Lines().empty());
}

}  // namespace
