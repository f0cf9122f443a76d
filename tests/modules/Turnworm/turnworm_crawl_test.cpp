// How the worms crawl, turn, get stuck and start anew, and how the view is
// wiped when it is full enough.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Message.h"
#include "Stage.h"
#include "TraceLines.h"
#include "TurnwormProbe.h"

namespace {

using umbra::test::Stage;
using umbra::test::TraceCapture;
using umbra::test::Words;

enum Heading { kUp = 0, kRight = 1, kDown = 2, kLeft = 3 };
const int32 kStepX[4] = {0, 1, 0, -1};
const int32 kStepY[4] = {-1, 0, 1, 0};

// The single pixels plotted with the high pattern, in order.
std::vector<std::pair<int32, int32>> Plotted(const std::vector<std::string>& lines) {
  std::vector<std::pair<int32, int32>> out;
  for (const auto& l : lines) {
    const auto t = Words(l);
    if (t.size() == 6 && t[0] == "line" && t[5] == "high" && t[1] == t[3] && t[2] == t[4])
      out.emplace_back(std::stoi(t[1]), std::stoi(t[2]));
  }
  return out;
}

// The rows wiped with the low pattern, in order.
std::vector<int32> WipedRows(const std::vector<std::string>& lines, int32 lastColumn) {
  std::vector<int32> out;
  for (const auto& l : lines) {
    const auto t = Words(l);
    if (t.size() == 6 && t[0] == "line" && t[5] == "low") {
      EXPECT_EQ(t[1], "0");
      EXPECT_EQ(t[3], std::to_string(lastColumn));
      EXPECT_EQ(t[2], t[4]);
      out.push_back(std::stoi(t[2]));
    }
  }
  return out;
}

// One worm on a grid of (width - 1) x (height - 1) cells that keeps its
// turning preference.
struct OneWorm {
  OneWorm(int32 width, int32 height, bool cycleColors = false, int32 ncolors = 100)
      : stage(width, height) {
    BMessage settings;
    settings.AddInt32("count", 1);
    settings.AddDouble("disorder", 0.0);
    settings.AddInt32("ncolors", ncolors);
    settings.AddBool("cycle", cycleColors);
    t = std::make_unique<Turnworm>(&settings, 0);
    t->StartSaver(&stage.view(), false);
  }
  worm& w() { return TurnwormProbe::worms(*t)[0]; }
  void Place(int32 x, int32 y, int32 heading, int32 hand) {
    w() = worm{x, y, heading + 4 * hand, 0, 0};
  }
  int32& Cell(int32 x, int32 y) { return TurnwormProbe::cell(*t, x, y); }
  std::vector<std::string> Step() {
    TraceCapture trace;
    t->do_worm(&stage.view(), &w());
    return trace.Lines();
  }

  Stage stage;
  std::unique_ptr<Turnworm> t;
};

struct TurnCase {
  const char* label;
  int32 heading, hand;
  Heading order[3];  // the directions tried, first to last
};

std::ostream& operator<<(std::ostream& os, const TurnCase& c) { return os << c.label; }

class TurnwormTurns : public ::testing::TestWithParam<TurnCase> {};

// Blocking the first k choices (one by its near cell, the next by its far
// cell) makes the worm take choice k.
TEST_P(TurnwormTurns, WormTakesTheFirstFreeDirectionInItsHandsOrder) {
  const TurnCase c = GetParam();
  for (int32 blocked = 0; blocked < 3; ++blocked) {
    SCOPED_TRACE(blocked);
    OneWorm o(21, 21);  // a 20 x 20 grid
    o.Place(10, 10, c.heading, c.hand);
    o.Cell(10, 10) = 1;  // the head's own cell is never examined
    for (int32 k = 0; k < blocked; ++k) {
      const int32 reach = k % 2 == 0 ? 1 : 2;
      o.Cell(10 + reach * kStepX[c.order[k]], 10 + reach * kStepY[c.order[k]]) = 1;
    }
    const Heading taken = c.order[blocked];
    const int32 x1 = 10 + kStepX[taken], y1 = 10 + kStepY[taken];
    const int32 x2 = 10 + 2 * kStepX[taken], y2 = 10 + 2 * kStepY[taken];
    const auto lines = o.Step();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].substr(0, 5), "high ");
    EXPECT_EQ(Plotted(lines), (std::vector<std::pair<int32, int32>>{{x1, y1}, {x2, y2}}));
    EXPECT_EQ(o.w().x, x2);
    EXPECT_EQ(o.w().y, y2);
    EXPECT_EQ(o.w().heading, taken + 4 * c.hand);
    EXPECT_EQ(o.Cell(x1, y1), 1);
    EXPECT_EQ(o.Cell(x2, y2), 1);
    EXPECT_EQ(TurnwormProbe::filledCells(*o.t), 2);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Hands, TurnwormTurns,
    ::testing::Values(TurnCase{"clockwise_up", kUp, 1, {kRight, kUp, kLeft}},
                      TurnCase{"clockwise_right", kRight, 1, {kDown, kRight, kUp}},
                      TurnCase{"clockwise_down", kDown, 1, {kLeft, kDown, kRight}},
                      TurnCase{"clockwise_left", kLeft, 1, {kUp, kLeft, kDown}},
                      TurnCase{"anticlockwise_up", kUp, 0, {kLeft, kUp, kRight}},
                      TurnCase{"anticlockwise_right", kRight, 0, {kUp, kRight, kDown}},
                      TurnCase{"anticlockwise_down", kDown, 0, {kRight, kDown, kLeft}},
                      TurnCase{"anticlockwise_left", kLeft, 0, {kDown, kLeft, kUp}}),
    [](const ::testing::TestParamInfo<TurnCase>& info) { return std::string(info.param.label); });

struct WrapCase {
  const char* label;
  int32 x, y, heading, hand;
  std::pair<int32, int32> first, second;
};

std::ostream& operator<<(std::ostream& os, const WrapCase& c) { return os << c.label; }

class TurnwormWrap : public ::testing::TestWithParam<WrapCase> {};

// The grid is a torus: a worm leaving one edge comes in at the opposite one.
TEST_P(TurnwormWrap, WormsCrossTheEdgesOfTheGrid) {
  const WrapCase c = GetParam();
  OneWorm o(21, 21);  // a 20 x 20 grid
  o.Place(c.x, c.y, c.heading, c.hand);
  // Block the preferred turn so that the worm goes straight on.
  const int32 turn = c.hand == 1 ? (c.heading + 1) % 4 : (c.heading + 3) % 4;
  o.Cell((c.x + kStepX[turn] + 20) % 20, (c.y + kStepY[turn] + 20) % 20) = 1;
  const auto lines = o.Step();
  EXPECT_EQ(Plotted(lines), (std::vector<std::pair<int32, int32>>{c.first, c.second}));
  EXPECT_EQ(o.w().x, c.second.first);
  EXPECT_EQ(o.w().y, c.second.second);
  EXPECT_EQ(o.w().heading, c.heading + 4 * c.hand);
}

INSTANTIATE_TEST_SUITE_P(
    Edges, TurnwormWrap,
    ::testing::Values(WrapCase{"right_edge", 19, 5, kRight, 1, {0, 5}, {1, 5}},
                      WrapCase{"one_before_right_edge", 18, 5, kRight, 0, {19, 5}, {0, 5}},
                      WrapCase{"top_edge", 7, 0, kUp, 0, {7, 19}, {7, 18}},
                      WrapCase{"bottom_edge", 7, 19, kDown, 1, {7, 0}, {7, 1}},
                      WrapCase{"left_edge", 0, 3, kLeft, 1, {19, 3}, {18, 3}}),
    [](const ::testing::TestParamInfo<WrapCase>& info) { return std::string(info.param.label); });

// A worm with no free way starts anew somewhere at random, with draws in a
// fixed order, and draws nothing in that step.
TEST(TurnwormCrawl, StuckWormStartsAnew) {
  for (const bool cycleColors : {false, true}) {
    SCOPED_TRACE(cycleColors ? "cycle" : "no cycle");
    OneWorm o(41, 31, cycleColors, 37);  // a 40 x 30 grid
    o.Place(20, 15, kUp, 1);
    o.w().colorStep = 5;
    for (const Heading d : {kRight, kUp, kLeft}) o.Cell(20 + kStepX[d], 15 + kStepY[d]) = 1;
    const int32 filled = TurnwormProbe::filledCells(*o.t);

    srandom(31);
    const auto lines = o.Step();
    const long next = random();
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(TurnwormProbe::filledCells(*o.t), filled);

    srandom(31);
    random();  // the disorder draw
    EXPECT_EQ(o.w().x, random() % 40);
    EXPECT_EQ(o.w().y, random() % 30);
    EXPECT_EQ(o.w().color, random() % 37);
    const int32 hand = static_cast<int32>(random() % 2);
    const int32 d = static_cast<int32>(random() % 4);
    EXPECT_EQ(o.w().heading, d + 4 * hand);
    EXPECT_EQ(o.w().colorStep, cycleColors ? static_cast<int32>(random() % 3) + 37 : 5);
    EXPECT_EQ(random(), next);
  }
}

TEST(TurnwormCrawl, DisorderRedrawsTheHandAtEveryStep) {
  for (const double handedness : {0.0, 1.0}) {
    BMessage settings;
    settings.AddInt32("count", 1);
    settings.AddDouble("disorder", 1.0);
    settings.AddDouble("handedness", handedness);
    Stage stage(21, 21);
    Turnworm t(&settings, 0);
    t.StartSaver(&stage.view(), false);
    worm& w = TurnwormProbe::worms(t)[0];
    // The opposite hand to the one that will be drawn.
    w = worm{10, 10, kUp + (handedness > 0 ? 0 : 4), 0, 0};
    srandom(5);
    t.do_worm(&stage.view(), &w);
    const long next = random();
    srandom(5);
    random();
    random();
    EXPECT_EQ(random(), next);  // two draws: the chance and the new hand
    if (handedness > 0) {
      EXPECT_EQ(w.heading, kRight + 4);
      EXPECT_EQ(w.x, 12);
    } else {
      EXPECT_EQ(w.heading, kLeft);
      EXPECT_EQ(w.x, 8);
    }
  }
}

TEST(TurnwormCrawl, NoDisorderKeepsTheHandAndDrawsOnce) {
  OneWorm o(21, 21);
  o.Place(10, 10, kUp, 1);
  srandom(8);
  for (int32 k = 0; k < 3; ++k) o.Step();
  const long next = random();
  srandom(8);
  for (int32 k = 0; k < 3; ++k) random();
  EXPECT_EQ(random(), next);
  // Clockwise first, against its own trail: right, down, left.
  EXPECT_EQ(o.w().heading, kLeft + 4);
  EXPECT_EQ(o.w().x, 10);
  EXPECT_EQ(o.w().y, 12);
}

TEST(TurnwormCrawl, CyclingColoursAdvanceByTheStepModuloTheMap) {
  OneWorm o(21, 21, true, 10);
  o.Place(2, 2, kRight, 0);
  o.w().color = 8;
  o.w().colorStep = 12;  // 10 + 2: two entries a step
  const rgb_color* map = TurnwormProbe::colorMap(*o.t);
  for (const int32 expected : {0, 2, 4, 6}) {
    o.Step();
    EXPECT_EQ(o.w().color, expected);
    EXPECT_EQ(o.stage->HighColor(), map[expected]);
  }
}

TEST(TurnwormCrawl, WithoutCyclingAWormKeepsItsColour) {
  BMessage settings;
  settings.AddInt32("count", 5);
  Stage stage(101, 101);
  Turnworm t(&settings, 0);
  srandom(3);
  t.StartSaver(&stage.view(), false);
  std::vector<int32> colors;
  for (int32 k = 0; k < 5; ++k) colors.push_back(TurnwormProbe::worms(t)[k].color);
  for (int32 frame = 0; frame < 20; ++frame) t.Draw(&stage.view(), frame);
  // On an almost empty grid no worm is stuck yet.
  for (int32 k = 0; k < 5; ++k) EXPECT_EQ(TurnwormProbe::worms(t)[k].color, colors[k]);
}

// Two rows from the top and two from the bottom each frame, until the fronts
// pass the middle; the worms keep crawling meanwhile.
TEST(TurnwormCrawl, WipeClearsRowsFromBothEdgesTowardsTheMiddle) {
  BMessage settings;
  settings.AddInt32("count", 1);
  Stage stage(11, 9);  // a 10 x 8 grid
  Turnworm t(&settings, 0);
  t.StartSaver(&stage.view(), false);
  TurnwormProbe::filledCells(t) = 61;  // 10 x 8 x 0.75 is 60

  {
    TraceCapture trace;
    t.Draw(&stage.view(), 0);
    EXPECT_TRUE(WipedRows(trace.Lines(), 9).empty());
    EXPECT_EQ(TurnwormProbe::clearRow(t), 0);
    // Only what the worm drew after the wipe began counts.
    EXPECT_EQ(TurnwormProbe::filledCells(t), static_cast<int32>(Plotted(trace.Lines()).size()));
  }

  const std::vector<std::vector<int32>> frames = {{0, 7, 1, 6}, {2, 5, 3, 4}, {4, 3, 5, 2}};
  const int32 clearRows[] = {2, 4, 8};
  for (size_t f = 0; f < frames.size(); ++f) {
    SCOPED_TRACE(f);
    for (int32 i = 0; i < 10 * 8; ++i) TurnwormProbe::occupied(t)[i] = 1;
    TraceCapture trace;
    t.Draw(&stage.view(), static_cast<int32>(f) + 1);
    const auto lines = trace.Lines();
    EXPECT_EQ(WipedRows(lines, 9), frames[f]);
    EXPECT_EQ(TurnwormProbe::clearRow(t), clearRows[f]);
    std::set<std::pair<int32, int32>> drawn;
    for (const auto& p : Plotted(lines)) drawn.insert(p);
    for (const int32 row : frames[f])
      for (int32 x = 0; x < 10; ++x)
        EXPECT_EQ(TurnwormProbe::cell(t, x, row), drawn.count({x, row}) ? 1 : 0) << x << "," << row;
    EXPECT_EQ(lines.back(), "sync");
  }

  // The wipe is over; the worm alone draws.
  TurnwormProbe::filledCells(t) = 0;
  TraceCapture trace;
  t.Draw(&stage.view(), 4);
  EXPECT_TRUE(WipedRows(trace.Lines(), 9).empty());
  EXPECT_EQ(TurnwormProbe::clearRow(t), 8);
}

TEST(TurnwormCrawl, WipeOfAOneRowGridStaysOnTheGrid) {
  BMessage settings;
  settings.AddInt32("count", 2);
  Stage stage(5, 2);  // a 4 x 1 grid
  Turnworm t(&settings, 0);
  t.StartSaver(&stage.view(), false);
  TurnwormProbe::filledCells(t) = 4;
  t.Draw(&stage.view(), 0);
  ASSERT_EQ(TurnwormProbe::clearRow(t), 0);
  TraceCapture trace;
  t.Draw(&stage.view(), 1);
  EXPECT_EQ(WipedRows(trace.Lines(), 3), (std::vector<int32>{0, 0}));
  EXPECT_EQ(TurnwormProbe::clearRow(t), 1);
}

struct ThresholdCase {
  int32 fill;
  int32 lastWithoutWipe;  // the most cells drawn that start no wipe
};

std::ostream& operator<<(std::ostream& os, const ThresholdCase& c) {
  return os << "fill " << c.fill;
}

class TurnwormThreshold : public ::testing::TestWithParam<ThresholdCase> {};

// A wipe starts once more cells than the clamped share of the grid are drawn.
TEST_P(TurnwormThreshold, WipeStartsJustAboveTheFillShare) {
  const ThresholdCase c = GetParam();
  BMessage settings;
  settings.AddInt32("count", 1);
  settings.AddInt32("fill", c.fill);
  Stage stage(640, 480);  // a 639 x 479 grid
  Turnworm t(&settings, 0);
  t.StartSaver(&stage.view(), false);
  TurnwormProbe::filledCells(t) = c.lastWithoutWipe;
  t.Draw(&stage.view(), 0);
  EXPECT_EQ(TurnwormProbe::clearRow(t), 479);
  TurnwormProbe::filledCells(t) = c.lastWithoutWipe + 1;
  t.Draw(&stage.view(), 1);
  EXPECT_EQ(TurnwormProbe::clearRow(t), 0);
  EXPECT_LE(TurnwormProbe::filledCells(t), 2);
}

INSTANTIATE_TEST_SUITE_P(Fill, TurnwormThreshold,
                         ::testing::Values(ThresholdCase{0, 3060},  // 1 %: 3060.81
                                           ThresholdCase{1, 3060},
                                           ThresholdCase{75, 229560},   // 229560.75
                                           ThresholdCase{100, 303020},  // 99 %: 303020.19
                                           ThresholdCase{-1, 303020}));

struct TinyView {
  const char* label;
  BRect bounds;
  int32 gridWidth, gridHeight;
};

std::ostream& operator<<(std::ostream& os, const TinyView& c) { return os << c.label; }

class TurnwormTinyView : public ::testing::TestWithParam<TinyView> {};

// A view of less than a pixel either way still gets a grid of one cell that
// way, and the worms, their restarts and the wipes stay on it.
TEST_P(TurnwormTinyView, WormsCrawlOnAGridOfAtLeastOneCell) {
  const TinyView c = GetParam();
  BView view(c.bounds, "tiny", 0, 0);
  for (const int32 count : {0, 3}) {
    BMessage settings;
    settings.AddInt32("count", count);
    settings.AddBool("cycle", true);
    Turnworm t(&settings, 0);
    t.StartSaver(&view, false);
    EXPECT_EQ(TurnwormProbe::viewWidth(t), c.gridWidth);
    EXPECT_EQ(TurnwormProbe::viewHeight(t), c.gridHeight);
    TraceCapture trace;
    for (int32 frame = 0; frame < 300; ++frame) {
      t.Draw(&view, frame);
      for (uint32 k = 0; k < TurnwormProbe::count(t); ++k) {
        const worm& w = TurnwormProbe::worms(t)[k];
        ASSERT_GE(w.x, 0);
        ASSERT_LT(w.x, c.gridWidth);
        ASSERT_GE(w.y, 0);
        ASSERT_LT(w.y, c.gridHeight);
      }
    }
    for (const auto& [x, y] : Plotted(trace.Lines())) {
      ASSERT_LT(x, c.gridWidth);
      ASSERT_LT(y, c.gridHeight);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Views, TurnwormTinyView,
                         ::testing::Values(TinyView{"one_pixel", BRect(0, 0, 0, 0), 1, 1},
                                           TinyView{"one_row", BRect(0, 0, 2, 0), 2, 1},
                                           TinyView{"one_column", BRect(0, 0, 0, 4), 1, 4},
                                           TinyView{"six_by_one", BRect(0, 0, 6, 1), 6, 1},
                                           TinyView{"fraction", BRect(0, 0, 0.25f, 0.5f), 1, 1},
                                           TinyView{"inside_out", BRect(0, 0, -5, -3), 1, 1}),
                         [](const ::testing::TestParamInfo<TinyView>& info) {
                           return std::string(info.param.label);
                         });

TEST(TurnwormCrawl, DrawBeforeStartSaverDoesNothing) {
  BMessage empty;
  Turnworm t(&empty, 0);
  Stage stage(64, 64);
  TraceCapture trace;
  t.Draw(&stage.view(), 0);
  EXPECT_TRUE(trace.Lines().empty());
}

}  // namespace
