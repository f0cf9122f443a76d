// How Peaks builds a landscape and draws it facet by facet.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Message.h"
#include "PeaksProbe.h"
#include "Stage.h"
#include "TraceLines.h"

namespace {

using umbra::test::CountKeyword;
using umbra::test::Keyword;
using umbra::test::Stage;
using umbra::test::TraceCapture;

// Checks the numbers and drawing calls by which Peaks builds a landscape and paints it. init_peaks
// works on the heights already there, placing peaks, smoothing with spread and roughening, and
// resets the drawing position; Draw then paints a facet per call, pauses, and restarts. Tests that
// need a given scene set private state through PeaksProbe after StartSaver, which builds a
// landscape itself and would overwrite it. Where random numbers matter, they seed the generator,
// run the code, seed it again and replay the expected draws, so the number and order of draws are
// fixed too.
constexpr int32 kN = Peaks::kGridSize;

std::string HighLine(rgb_color c) {
  std::ostringstream s;
  // The casts make the uint8 components print as numbers, not characters.
  s << "high " << int(c.red) << ' ' << int(c.green) << ' ' << int(c.blue) << ' ' << int(c.alpha);
  return s.str();
}

std::unique_ptr<Peaks> MakePeaks(BMessage& settings) {
  return std::make_unique<Peaks>(&settings, 0);
}

void FillGrid(Peaks& p, int32 value) {
  for (auto& column : PeaksProbe::heights(p))
    for (int32& h : column) h = value;
}

// A facet of the oblique view: its corners at their heights, filled in the
// colour of its mean height and outlined in black.
TEST(PeaksLandscape, FacetIsProjectedColouredAndOutlined) {
  BMessage settings;
  settings.AddInt32("ncolors", 4);
  auto p = MakePeaks(settings);
  Stage stage(640, 480);  // measures 639 x 479
  srandom(3);
  p->StartSaver(&stage.view(), false);
  FillGrid(*p, 0);
  auto& h = PeaksProbe::heights(*p);
  // Height is subtracted from the screen's y. Ground level is y 246 in row 20 and 253 in row 21,
  // so 100 puts the first corner at 146, 37 gives 216 and 5 gives 248.
  h[10][20] = 100;
  h[11][20] = 0;
  h[11][21] = 37;
  h[10][21] = 5;
  PeaksProbe::facetX(*p) = 10;
  PeaksProbe::facetY(*p) = 20;
  PeaksProbe::colorOffset(*p) = 2;
  // Marks the colours as already set, so Draw does not put a low line in front of the trace.
  PeaksProbe::colorsSet(*p) = 1;

  TraceCapture trace;
  p->Draw(&stage.view(), 7);
  // Sum 142: mean 35, colour step 3, plus the offset 2, modulo 4.
  const rgb_color fillColor = PeaksProbe::colorMap(*p)[1];
  EXPECT_EQ(trace.Lines(), (std::vector<std::string>{
                               HighLine(fillColor),
                               "fillpolygon 4 181 146 189 246 185 216 177 248 high",
                               "sync",
                               "high 0 0 0 255",
                               "strokepolygon 5 0 181 146 189 246 185 216 177 248 181 146 high",
                           }));
  EXPECT_EQ(PeaksProbe::facetX(*p), 11);
  EXPECT_EQ(PeaksProbe::facetY(*p), 20);
  // Inside the facet the fill colour shows; its corners carry the outline.
  EXPECT_EQ(stage.pixel(183, 220),
            (rgb_color{fillColor.red, fillColor.green, fillColor.blue, 255}));
  EXPECT_EQ(stage.pixel(181, 146), (rgb_color{0, 0, 0, 255}));
}

TEST(PeaksLandscape, LowFacetTakesTheOffsetColour) {
  BMessage settings;
  settings.AddInt32("ncolors", 16);
  auto p = MakePeaks(settings);
  Stage stage(640, 480);
  p->StartSaver(&stage.view(), false);
  FillGrid(*p, 0);
  auto& h = PeaksProbe::heights(*p);
  // 39 / 4 is 9 and 9 / 10 is 0, so colour (0 + 13) % 16 = 13 is used; a sum of 40 would reach
  // step 1.
  h[0][0] = 39;  // the four corners add up to 39: below one colour step
  PeaksProbe::facetX(*p) = 0;
  PeaksProbe::facetY(*p) = 0;
  PeaksProbe::colorOffset(*p) = 13;
  PeaksProbe::colorsSet(*p) = 1;
  TraceCapture trace;
  p->Draw(&stage.view(), 0);
  ASSERT_FALSE(trace.Lines().empty());
  EXPECT_EQ(trace.Lines()[0], HighLine(PeaksProbe::colorMap(*p)[13]));
}

// 2401 facets in row order, a two-second pause, then a cleared view and a new
// landscape at the drawing tick.
TEST(PeaksLandscape, StageMachineRunsFacetsPauseAndRestart) {
  BMessage settings;
  // Taken as microseconds as it stands, so it turns up unchanged as the tick.
  settings.AddInt32("delay", 1234);
  auto p = MakePeaks(settings);
  Stage stage(640, 480);
  srandom(5);
  {
    TraceCapture trace;
    p->StartSaver(&stage.view(), false);
    EXPECT_EQ(trace.Lines(), (std::vector<std::string>{"viewcolor 0 0 0 255", "tick 1234"}));
  }

  // A facet needs the next column and row as well, so a 50 x 50 grid holds 49 x 49 = 2401 of them.
  for (int32 k = 0; k < 2401; ++k) {
    ASSERT_EQ(PeaksProbe::stage(*p), 0) << k;
    ASSERT_EQ(PeaksProbe::facetX(*p), k % 49) << k;
    ASSERT_EQ(PeaksProbe::facetY(*p), k / 49) << k;
    if (k == 2400) FillGrid(*p, 0);  // the last facet on flat ground
    TraceCapture trace;
    p->Draw(&stage.view(), k);
    const auto lines = trace.Lines();
    ASSERT_EQ(CountKeyword(lines, "fillpolygon"), 1) << k;
    ASSERT_EQ(CountKeyword(lines, "strokepolygon"), 1) << k;
    ASSERT_EQ(CountKeyword(lines, "tick"), 0) << k;
    ASSERT_EQ(CountKeyword(lines, "fillrect"), 0) << k;
    // The low colour is set once per landscape, with its first facet.
    ASSERT_EQ(CountKeyword(lines, "low"), k == 0 ? 1 : 0) << k;
    if (k == 0) {
      EXPECT_EQ(lines[0], "low 0 0 0 255");
    }
    if (k == 2400) {
      // Facet (48, 48) reaches the grid's last row and column.
      EXPECT_EQ(lines[1], "fillpolygon 4 414 425 423 425 420 431 411 431 high");
    }
  }
  EXPECT_EQ(PeaksProbe::stage(*p), 1);
  // A facet in row 49 would need a row 50 that the grid lacks, so reaching it ends the drawing
  // stage.
  EXPECT_EQ(PeaksProbe::facetY(*p), 49);

  {
    TraceCapture trace;
    p->Draw(&stage.view(), 2401);
    // This call paints nothing: lengthening the tick delays the next Draw by two seconds, and that
    // is the pause.
    EXPECT_EQ(trace.Lines(), std::vector<std::string>{"tick 2000000"});
    EXPECT_EQ(p->TickSize(), 2000000);
    EXPECT_EQ(PeaksProbe::stage(*p), 2);
  }
  {
    TraceCapture trace;
    p->Draw(&stage.view(), 2402);
    // The restart brings back the drawing tick before it clears the view, and paints no facet yet.
    EXPECT_EQ(trace.Lines(), (std::vector<std::string>{"tick 1234", "fillrect 0 0 639 479 low"}));
    EXPECT_EQ(p->TickSize(), 1234);
    EXPECT_EQ(PeaksProbe::stage(*p), 0);
    EXPECT_EQ(PeaksProbe::facetX(*p), 0);
    EXPECT_EQ(PeaksProbe::facetY(*p), 0);
    EXPECT_EQ(stage.CountPixels(rgb_color{0, 0, 0, 255}), 640 * 480);
  }
  {
    TraceCapture trace;
    p->Draw(&stage.view(), 2403);
    const auto lines = trace.Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "low 0 0 0 255");
    EXPECT_EQ(CountKeyword(lines, "fillpolygon"), 1);
  }
}

struct OutlineCase {
  int32 width, height;  // of the stage; the view measures one less each way
  bool outlined;
};

std::ostream& operator<<(std::ostream& os, const OutlineCase& c) {
  return os << c.width << "x" << c.height;
}

class PeaksOutline : public ::testing::TestWithParam<OutlineCase> {};

TEST_P(PeaksOutline, OnlyViewsOfWidthPlusHeight200OrMoreAreOutlined) {
  const OutlineCase c = GetParam();
  BMessage empty;
  auto p = MakePeaks(empty);
  Stage stage(c.width, c.height);
  srandom(9);
  p->StartSaver(&stage.view(), true);
  EXPECT_EQ(PeaksProbe::smallView(*p), c.outlined ? 0 : 1);
  TraceCapture trace;
  for (int32 k = 0; k < 60; ++k) p->Draw(&stage.view(), k);
  const auto lines = trace.Lines();
  EXPECT_EQ(CountKeyword(lines, "fillpolygon"), 60);
  EXPECT_EQ(CountKeyword(lines, "strokepolygon"), c.outlined ? 60 : 0);
}

// The limit is on the measured size: 100 x 101 measures 99 + 100 = 199 and gets no outline, 101 x
// 101 measures 200 and does. 201 x 1 shows that the sum decides, not either side.
INSTANTIATE_TEST_SUITE_P(Sizes, PeaksOutline,
                         ::testing::Values(OutlineCase{100, 101, false},
                                           OutlineCase{101, 101, true}, OutlineCase{1, 1, false},
                                           OutlineCase{201, 1, true}, OutlineCase{640, 480, true}),
                         [](const ::testing::TestParamInfo<OutlineCase>& info) {
                           return std::to_string(info.param.width) + "x" +
                                  std::to_string(info.param.height);
                         });

// spread changes the up to eight cells around the given one, setting each to the truncated mean of
// itself and the centre, and leaves the centre as it was.
TEST(PeaksLandscape, SpreadAveragesTheNeighboursIntoTheCell) {
  BMessage empty;
  auto p = MakePeaks(empty);
  PeaksProbe::Grid grid = {};
  grid[5][5] = 100;
  grid[4][4] = 7;
  grid[7][5] = 31;
  p->spread(grid, 5, 5);
  EXPECT_EQ(grid[5][5], 100);
  EXPECT_EQ(grid[4][4], 53);  // (100 + 7) / 2, truncated
  for (const auto& [x, y] :
       std::vector<std::pair<int, int>>{{4, 5}, {4, 6}, {5, 4}, {5, 6}, {6, 4}, {6, 5}, {6, 6}})
    EXPECT_EQ(grid[x][y], 50) << x << "," << y;
  EXPECT_EQ(grid[7][5], 31);  // two cells away: untouched

  // A corner cell has three neighbours.
  PeaksProbe::Grid corner = {};
  corner[0][0] = 9;
  // (4 + 9) / 2 is 6, while the empty neighbours get 9 / 2 = 4.
  corner[1][0] = 4;
  corner[2][0] = 6;
  p->spread(corner, 0, 0);
  EXPECT_EQ(corner[0][0], 9);
  EXPECT_EQ(corner[1][0], 6);
  EXPECT_EQ(corner[0][1], 4);
  EXPECT_EQ(corner[1][1], 4);
  EXPECT_EQ(corner[2][0], 6);
  // The far corner likewise stays inside the grid.
  PeaksProbe::Grid far = {};
  far[kN - 1][kN - 1] = 20;
  p->spread(far, kN - 1, kN - 1);
  EXPECT_EQ(far[kN - 2][kN - 2], 10);
  EXPECT_EQ(far[kN - 1][kN - 2], 10);
  EXPECT_EQ(far[kN - 2][kN - 1], 10);
}

// Each landscape is built on the heights the previous one left: a flat grid
// at 12 smooths to itself, and only the roughening (in row order, floored
// at 10) changes it.
TEST(PeaksLandscape, HeightsCarryOverAndAreRoughenedInRowOrder) {
  BMessage settings;
  settings.AddInt32("count", 0);
  settings.AddInt32("ncolors", 7);
  auto p = MakePeaks(settings);
  Stage stage(320, 240);
  p->StartSaver(&stage.view(), false);
  FillGrid(*p, 12);
  // Nonzero values, so that the checks for zero below show init_peaks resetting them.
  PeaksProbe::stage(*p) = 2;
  PeaksProbe::facetX(*p) = 30;
  PeaksProbe::facetY(*p) = 49;
  PeaksProbe::colorsSet(*p) = 1;

  srandom(21);
  p->init_peaks();
  // The draw after init_peaks' last one, for checking at the end how many it used.
  const long next = random();

  srandom(21);
  const auto& h = PeaksProbe::heights(*p);
  int32 zeros = 0;
  for (int32 y = 0; y < kN; ++y) {
    for (int32 x = 0; x < kN; ++x) {
      // 12 plus -5 .. 4 gives 7 .. 16; results of 7 to 9 fall below the floor and become 0, not
      // 10.
      int32 expected = 12 + static_cast<int32>(random() % 10) - 5;
      if (expected < 10) expected = 0;
      zeros += expected == 0;
      ASSERT_EQ(h[x][y], expected) << x << "," << y;
    }
  }
  EXPECT_GT(zeros, 0);
  // The offset takes the draw straight after the 2500 for roughening, so this line must stay
  // between the loop and the last random().
  EXPECT_EQ(PeaksProbe::colorOffset(*p), random() % 7);
  EXPECT_EQ(random(), next);  // nothing else was drawn
  EXPECT_EQ(PeaksProbe::stage(*p), 0);
  EXPECT_EQ(PeaksProbe::facetX(*p), 0);
  EXPECT_EQ(PeaksProbe::facetY(*p), 0);
  EXPECT_EQ(PeaksProbe::colorsSet(*p), 0);
}

// Smoothing runs row by row, left to right, each spread reading what the
// ones before it wrote: a single spike ends up skewed down and to the right.
TEST(PeaksLandscape, SmoothingSpreadsInRowOrder) {
  BMessage settings;
  settings.AddInt32("count", 0);
  auto p = MakePeaks(settings);
  Stage stage(320, 240);
  p->StartSaver(&stage.view(), false);
  FillGrid(*p, 0);
  // Four neighbours come before the spike in row order: (9, 9), (10, 9), (11, 9) and (9, 10). They
  // are 0, and each halves it: 100000, 50000, 25000, 12500, 6250. Its own spread then gives empty
  // neighbours 3125, the value at (9, 9) and (10, 9) in the table.
  PeaksProbe::heights(*p)[10][10] = 100000;

  srandom(12);
  p->init_peaks();

  // Heights after smoothing, before roughening; columns x = 7 .. 14.
  const int32 smoothed[5][8] = {
      {0, 0, 0, 0, 0, 0, 0, 0},                       // y = 8
      {0, 0, 3125, 3125, 2343, 1171, 585, 292},       // y = 9
      {0, 781, 1952, 2538, 2050, 1464, 951, 584},     // y = 10
      {195, 683, 1268, 1585, 1573, 1335, 1023, 730},  // y = 11
      {219, 523, 859, 1100, 1179, 1110, 948, 752},    // y = 12
  };
  int32 delta[kN][kN];
  srandom(12);
  // Filled in the order of the draws, row by row, though the first index is the column.
  for (int32 y = 0; y < kN; ++y)
    for (int32 x = 0; x < kN; ++x) delta[x][y] = static_cast<int32>(random() % 10) - 5;
  const auto& h = PeaksProbe::heights(*p);
  for (int32 y = 8; y <= 12; ++y) {
    for (int32 x = 7; x <= 14; ++x) {
      int32 expected = smoothed[y - 8][x - 7] + delta[x][y];
      if (expected < 10) expected = 0;
      EXPECT_EQ(h[x][y], expected) << x << "," << y;
    }
  }
  // Nothing reaches the rows above the spike's.
  for (int32 y = 0; y <= 8; ++y)
    for (int32 x = 0; x < kN; ++x) ASSERT_EQ(h[x][y], 0) << x << "," << y;
}

TEST(PeaksLandscape, StartSaverBuildsOnTheHeightsLeft) {
  BMessage settings;
  settings.AddInt32("count", 0);
  auto p = MakePeaks(settings);
  Stage stage(320, 240);
  p->StartSaver(&stage.view(), false);
  FillGrid(*p, 12);
  p->StartSaver(&stage.view(), false);
  int32 raised = 0;
  for (const auto& column : PeaksProbe::heights(*p)) {
    for (const int32 v : column) {
      // From 12 the roughening reaches 10 .. 16 or drops to 0. Had StartSaver cleared the heights,
      // none would be raised, since 0 plus at most 4 is below 10.
      EXPECT_TRUE(v == 0 || (v >= 10 && v <= 16)) << v;
      raised += v != 0;
    }
  }
  EXPECT_GT(raised, 0);
}

TEST(PeaksLandscape, FlatGridWithoutPeaksStaysFlat) {
  BMessage settings;
  settings.AddInt32("count", 0);
  auto p = MakePeaks(settings);
  Stage stage(320, 240);
  srandom(2);
  // A new object's heights are 0, and roughening by at most 4 leaves them under the floor of 10.
  p->StartSaver(&stage.view(), false);
  for (const auto& column : PeaksProbe::heights(*p))
    for (const int32 v : column) ASSERT_EQ(v, 0);
}

// count is the setting, peaks the number of peaks expected from it; INT32_MAX is capped at 100000.
struct DrawCountCase {
  int32 count;
  int64 peaks;  // -1: 1 + the first draw modulo -count
};

std::ostream& operator<<(std::ostream& os, const DrawCountCase& c) {
  return os << "count " << c.count;
}

class PeaksPlacement : public ::testing::TestWithParam<DrawCountCase> {};

// Each peak costs three draws (column, row, height); a negative count costs
// one more draw first, and the smallest and largest counts stay bounded.
TEST_P(PeaksPlacement, DrawsThreeNumbersPerPeak) {
  const DrawCountCase c = GetParam();
  BMessage settings;
  settings.AddInt32("count", c.count);
  auto p = MakePeaks(settings);
  Stage stage(320, 240);
  p->StartSaver(&stage.view(), false);

  for (int32 seed = 1; seed <= 10; ++seed) {
    srandom(seed);
    p->init_peaks();
    const long next = random();

    srandom(seed);
    int64 peaks = c.peaks;
    // Widened before negating, since the negative of INT32_MIN does not fit an int32. For -5 this
    // gives 1 to 5 peaks; for -1 it gives 1, but still uses up a draw.
    if (peaks < 0) peaks = random() % -static_cast<int64>(c.count) + 1;
    // Three draws a peak and one for each of the 50 x 50 cells: a count of 3 makes 9 + 2500 = 2509
    // before the colour offset.
    for (int64 k = 0; k < 3 * peaks + 2500; ++k) random();
    EXPECT_EQ(PeaksProbe::colorOffset(*p), random() % 64) << seed;
    EXPECT_EQ(random(), next) << seed;
  }
}

INSTANTIATE_TEST_SUITE_P(Counts, PeaksPlacement,
                         ::testing::Values(DrawCountCase{0, 0}, DrawCountCase{3, 3},
                                           DrawCountCase{30, 30}, DrawCountCase{-5, -1},
                                           DrawCountCase{-1, -1},
                                           DrawCountCase{INT32_MAX, 100000}));

TEST(PeaksLandscape, SmallestCountIsCapped) {
  BMessage settings;
  settings.AddInt32("count", INT32_MIN);
  auto p = MakePeaks(settings);
  Stage stage(320, 240);
  p->StartSaver(&stage.view(), false);
  srandom(4);
  p->init_peaks();
  const long next = random();
  srandom(4);
  // The negated count, 2147483648, does not fit an int32. random() stays below it, so n is the
  // draw plus 1, and the cap applies to the number of peaks after the draw.
  int64 n = random() % 2147483648LL + 1;
  if (n > 100000) n = 100000;
  for (int64 k = 0; k < 3 * n + 2501; ++k) random();
  EXPECT_EQ(random(), next);
}

TEST(PeaksLandscape, ZeroColoursDrawInTheOneColourOfTheMap) {
  BMessage settings;
  settings.AddInt32("ncolors", 0);
  auto p = MakePeaks(settings);
  Stage stage(320, 240);
  srandom(8);
  p->StartSaver(&stage.view(), false);
  TraceCapture trace;
  for (int32 frame = 0; frame < 2405; ++frame) p->Draw(&stage.view(), frame);
  EXPECT_EQ(PeaksProbe::colorOffset(*p), 0);
  const std::string only = HighLine(PeaksProbe::colorMap(*p)[0]);
  int32 fills = 0;
  const auto lines = trace.Lines();
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    if (Keyword(lines[i + 1]) != "fillpolygon") continue;
    ++fills;
    ASSERT_EQ(lines[i], only);
  }
  // 2401 facets of the first landscape and 2 of the second; the pause and the restart take the
  // other two frames.
  EXPECT_EQ(fills, 2403);
  BMessage saved;
  p->SaveState(&saved);
  // Starts at -1 so that a missing field cannot pass for 0.
  int32 ncolors = -1;
  saved.FindInt32("ncolors", &ncolors);
  EXPECT_EQ(ncolors, 0);
}

// A view that measures 0 x 0 leaves the peaks no height to rise to.
TEST(PeaksLandscape, ViewWithoutExtentDrawsFlatLandscapes) {
  BMessage empty;
  auto p = MakePeaks(empty);
  Stage stage(1, 1);
  srandom(6);
  p->StartSaver(&stage.view(), false);
  EXPECT_EQ(PeaksProbe::viewWidth(*p) + PeaksProbe::viewHeight(*p), 0);
  // Two full rounds of 2401 facets, a pause and a restart.
  for (int32 frame = 0; frame < 2 * 2403; ++frame) {
    p->Draw(&stage.view(), frame);
    // True right after a restart, in frames 2402 and 4805, when the heights are new and no facet
    // has been drawn.
    if (PeaksProbe::stage(*p) == 0 && PeaksProbe::facetX(*p) == 0 && PeaksProbe::facetY(*p) == 0) {
      for (const auto& column : PeaksProbe::heights(*p))
        for (const int32 v : column) ASSERT_EQ(v, 0);
    }
  }

  // A view of negative extent (bounds turned inside out) behaves the same.
  BView inverted(BRect(0, 0, -6, -4), "inverted", 0, 0);
  p->StartSaver(&inverted, false);
  for (int32 frame = 0; frame < 100; ++frame) p->Draw(&inverted, frame);
  for (const auto& column : PeaksProbe::heights(*p))
    for (const int32 v : column) ASSERT_EQ(v, 0);
}

TEST(PeaksLandscape, DrawBeforeStartSaverDoesNothing) {
  BMessage empty;
  auto p = MakePeaks(empty);
  Stage stage(64, 64);
  TraceCapture trace;
  // No StartSaver has measured a view or built a landscape yet, so Draw has to leave the view
  // alone.
  p->Draw(&stage.view(), 0);
  EXPECT_TRUE(trace.Lines().empty());
}

}  // namespace
