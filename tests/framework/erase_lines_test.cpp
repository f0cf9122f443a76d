// The line effects: which rows and columns they draw, in which order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "Stage.h"
#include "erase_effects.h"
#include "erase_test_helpers.h"

namespace umbra::test {
namespace {

// A row or column of the view, as the effects read their entries.
struct line_ref {
  // True: n is a y and the line spans x from 0 to w. False: n is an x and the line spans y from 0
  // to h.
  bool row;
  int32 n;
};

line_ref row(int32 n) { return {true, n}; }
line_ref col(int32 n) { return {false, n}; }

// A flip mirrors both end points, so it also reverses the direction of a line it does not move.
// With w = 6 and h = 4, column 2 flipped in x runs from (4, 0) to (4, 4), while row 2 stays in
// place but runs from (6, 2) to (0, 2). The traces are compared as text, so the order of the ends
// counts.
std::string expected_call(line_ref l, int32 w, int32 h, bool flip_x, bool flip_y) {
  float x0 = l.row ? 0 : static_cast<float>(l.n), y0 = l.row ? static_cast<float>(l.n) : 0;
  float x1 = l.row ? static_cast<float>(w) : static_cast<float>(l.n);
  float y1 = l.row ? static_cast<float>(l.n) : static_cast<float>(h);
  if (flip_x) x0 = w - x0, x1 = w - x1;
  if (flip_y) y0 = h - y0, y1 = h - y1;
  return line_call(x0, y0, x1, y1);
}

// Each drawn line is followed by its own sync.
void expect_synced_after_each(const std::vector<std::string>& trace) {
  for (size_t i = 0; i < trace.size(); ++i) {
    if (starts_with(trace[i], "line")) {
      // Guards the read of the next entry; a line at the very end of the trace fails here and
      // leaves the helper.
      ASSERT_LT(i + 1, trace.size());
      EXPECT_EQ(trace[i + 1], "sync") << "after " << trace[i];
    }
  }
}

struct flips {
  bool x;
  bool y;
};
const flips kAllFlips[] = {{false, false}, {true, false}, {false, true}, {true, true}};

// Runs the effect once for each pair of flips. The order is given unflipped, and expected_call
// mirrors it to match the flips that the seed makes the effect choose.
void expect_wipe_order(erase_effect effect, int32 w, int32 h, const std::vector<line_ref>& order) {
  for (const flips f : kAllFlips) {
    SCOPED_TRACE(testing::Message() << "flipX " << f.x << " flipY " << f.y);
    // One pixel more than the extent, since the bounds run from 0 to w and 0 to h inclusive.
    Stage stage(w + 1, h + 1);
    const unsigned seed = seed_with_bits(f.x, f.y);
    TraceCapture capture;
    // Nothing may draw between this and the effect, or the effect would no longer choose the flips
    // the seed was picked for.
    srandom(seed);
    effect(&stage.view(), 0, 25);
    const auto trace = capture.Lines();
    std::vector<std::string> expected;
    for (const line_ref l : order) expected.push_back(expected_call(l, w, h, f.x, f.y));
    EXPECT_EQ(drawing_lines(trace), expected);
    expect_synced_after_each(trace);
  }
}

// The count is W + H / 2, here 6 + 2 = 8: all six columns, but only the even rows.
TEST(TripleWipe, SixByFourDrawsEvenColumnsEvenRowsThenOddColumnsBackwards) {
  expect_wipe_order(triple_wipe, 6, 4,
                    {col(0), col(2), col(4), row(0), row(2), col(5), col(3), col(1)});
}

TEST(TripleWipe, OddWidthEndsWithAnUnfilledEntryThatRedrawsRowZero) {
  // The count is 7 + 4 / 2 = 9. The backward sweep starts at column 7, which is W itself, so
  // columns 1 and 6 do not appear, and the ninth entry is row 0 again.
  expect_wipe_order(triple_wipe, 7, 4,
                    {col(0), col(2), col(4), row(0), row(2), col(7), col(5), col(3), row(0)});
}

TEST(QuadWipe, EightBySixAdvancesFourSweepsTogether) {
  // Each round takes one line from each sweep: even rows downwards, odd rows upwards, even columns
  // rightwards, odd columns leftwards. Three rounds give 12 of the 8 + 6 entries, and the last two
  // are row 0.
  expect_wipe_order(quad_wipe, 8, 6,
                    {row(0), row(5), col(0), col(7), row(2), row(3), col(2), col(5), row(4),
                     row(1), col(4), col(3), row(0), row(0)});
}

TEST(QuadWipe, OddExtentsBeginWithTheBottomSweepOnColumnZero) {
  Stage stage(640, 480);
  TraceCapture capture;
  srandom(seed_with_bits(false, false));
  quad_wipe(&stage.view(), 0, 25);
  auto lines = drawing_lines(capture.Lines());
  ASSERT_EQ(lines.size(), 639u + 479u);
  // Keeps the first three rounds of four. The full count has to be checked before this cut.
  lines.resize(12);
  const std::vector<line_ref> begin = {row(0), col(0), col(0),   col(639), row(2), row(477),
                                       col(2), col(637), row(4), row(475), col(4), col(635)};
  std::vector<std::string> expected;
  for (const line_ref l : begin) expected.push_back(expected_call(l, 639, 479, false, false));
  EXPECT_EQ(lines, expected);
}

// Line L of 100 comes out in the order of L + 16 (L mod 16); those whose key
// passes 2n - 1 never do.
std::vector<int32> blind_order(int32 n) {
  std::vector<int32> lines;
  for (int32 l = 0; l < n; ++l)
    if (l + 16 * (l % 16) < 2 * n) lines.push_back(l);
  std::sort(lines.begin(), lines.end(),
            [](int32 a, int32 b) { return a + 16 * (a % 16) < b + 16 * (b % 16); });
  return lines;
}

TEST(Venetian, HundredLinesDrawSixtyTwoSlatsThenLineZero) {
  const auto slats = blind_order(100);
  ASSERT_EQ(slats.size(), 62u);
  const std::vector<int32> begin(slats.begin(), slats.begin() + 12);
  EXPECT_EQ(begin, (std::vector<int32>{0, 16, 1, 32, 17, 2, 48, 33, 18, 3, 64, 49}));

  for (const bool horizontal : {true, false}) {
    for (const bool flip : {false, true}) {
      SCOPED_TRACE(testing::Message() << "horizontal " << horizontal << " flip " << flip);
      // n = 100 along the lines' direction, 50 across.
      const int32 w = horizontal ? 50 : 100;
      const int32 h = horizontal ? 100 : 50;
      Stage stage(w + 1, h + 1);
      const unsigned seed = seed_with_bits(horizontal, flip);
      TraceCapture capture;
      srandom(seed);
      venetian(&stage.view(), 0, 25);
      std::vector<std::string> expected;
      for (int32 i = 0; i < 100; ++i) {
        const int32 v = i < 62 ? (flip ? 100 - slats[i] : slats[i]) : 0;
        expected.push_back(expected_call({horizontal, v}, w, h, false, false));
      }
      const auto trace = capture.Lines();
      EXPECT_EQ(drawing_lines(trace), expected);
      expect_synced_after_each(trace);
    }
  }
}

TEST(Venetian, FromTwoHundredThirtyTwoLinesEveryLineComesOut) {
  for (const bool flip : {false, true}) {
    Stage stage(233, 10);
    TraceCapture capture;
    srandom(seed_with_bits(false, flip));
    venetian(&stage.view(), 0, 25);
    std::set<std::string> distinct;
    for (const auto& l : drawing_lines(capture.Lines())) distinct.insert(l);
    EXPECT_EQ(distinct.size(), 232u);
    // Flipped, the lines run from 1 to n.
    EXPECT_EQ(distinct.count(line_call(0, 0, 0, 9)), flip ? 0u : 1u);
    EXPECT_EQ(distinct.count(line_call(232, 0, 232, 9)), flip ? 1u : 0u);
  }
}

TEST(RandomLines, DrawsEveryLineOnceInShuffledOrder) {
  for (const bool horizontal : {true, false}) {
    SCOPED_TRACE(testing::Message() << "horizontal " << horizontal);
    Stage stage(81, 61);  // W = 80, H = 60
    // The low bit of the first draw decides the direction: 1 for rows, 0 for columns.
    const unsigned seed = seed_where([&] { return ((random() & 1) == 1) == horizontal; });
    TraceCapture capture;
    srandom(seed);
    random_lines(&stage.view(), 0, 25);
    const auto trace = capture.Lines();
    const auto lines = drawing_lines(trace);
    const int32 n = horizontal ? 60 : 80;
    std::vector<std::string> sorted_expected;
    for (int32 v = 0; v < n; ++v) sorted_expected.push_back(expected_call({horizontal, v}, 80, 60, false, false));
    // Both lists are sorted as text, which is enough to show that each line occurs exactly once;
    // the unsorted copy is kept for the check of the order.
    auto sorted_lines = lines;
    std::sort(sorted_lines.begin(), sorted_lines.end());
    std::sort(sorted_expected.begin(), sorted_expected.end());
    EXPECT_EQ(sorted_lines, sorted_expected);
    std::vector<std::string> in_order;
    for (int32 v = 0; v < n; ++v) in_order.push_back(expected_call({horizontal, v}, 80, 60, false, false));
    EXPECT_NE(lines, in_order) << "not shuffled";
    expect_synced_after_each(trace);
    // Lines 0 to n - 1: the last row or column is left for the driver's fill.
    EXPECT_EQ(stage.CountPixels(rgb_color{255, 255, 255, 255}), horizontal ? 81 * 60 : 80 * 61);
  }
}

TEST(RandomLines, ShufflesByExchangingEachEntryWithARandomOne) {
  Stage stage(11, 21);  // W = 10, H = 20
  srandom(14);
  // This draw comes before those of the shuffle and must be taken here too, or the replay would be
  // one draw off.
  const bool horizontal = (random() & 1) == 1;
  const int32 n = horizontal ? 20 : 10;
  std::vector<int32> order(n);
  for (int32 i = 0; i < n; ++i) order[i] = i;
  // The partner comes from all n entries, not just those still to be visited, with one draw for
  // each entry. Another range would give another order from the same seed.
  for (int32 i = 0; i < n; ++i) std::swap(order[i], order[random() % n]);
  std::vector<std::string> expected;
  for (const int32 v : order) expected.push_back(expected_call({horizontal, v}, 10, 20, false, false));
  TraceCapture capture;
  srandom(14);
  random_lines(&stage.view(), 0, 25);
  EXPECT_EQ(drawing_lines(capture.Lines()), expected);
}

TEST(RandomLines, PausesAfterLineZeroAndEveryTwentyFifthLine) {
  // H = 479: pauses after lines 0, 25 ... 475, 10 000 us each.
  Stage stage(640, 480);
  const unsigned seed = seed_where([] { return (random() & 1) == 1; });
  TraceCapture capture;
  srandom(seed);
  random_lines(&stage.view(), 400, 25);
  const auto trace = capture.Lines();
  std::vector<int> lines_before_pause;
  int drawn = 0;
  for (const auto& l : trace) {
    if (starts_with(l, "line")) ++drawn;
    if (starts_with(l, "snooze")) {
      EXPECT_EQ(l, "snooze 10000");
      lines_before_pause.push_back(drawn);
    }
  }
  std::vector<int> expected;
  // The pause follows the line, so the counts are 1, 26 and so on up to 476. Its length is speed
  // 400 times granularity 25.
  for (int i = 0; i < 479; i += 25) expected.push_back(i + 1);
  EXPECT_EQ(lines_before_pause, expected);
  EXPECT_EQ(expected.size(), 20u);
}

TEST(LineEffects, ZeroExtentViewDrawsNoLine) {
  for (const auto& e : effects_by_mode()) {
    if (e.effect != random_lines && e.effect != venetian && e.effect != triple_wipe &&
        e.effect != quad_wipe)
      continue;
    SCOPED_TRACE(e.name);
    Stage stage(1, 1);  // bounds 0, 0, 0, 0
    TraceCapture capture;
    srandom(1);
    e.effect(&stage.view(), 400, 25);
    // With W = H = 0 there is no line to draw, and not even a sync or a pause may show, although
    // the speed is not 0.
    EXPECT_TRUE(capture.Lines().empty());
    EXPECT_EQ(stage.clock().SnoozeCount(), 0);
  }
}

}  // namespace
}  // namespace umbra::test
