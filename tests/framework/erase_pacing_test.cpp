// Pauses of the erase effects, and their stop once the user is active.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Clock.h"
#include "OS.h"
#include "Stage.h"
#include "erase_effects.h"
#include "erase_test_helpers.h"
#include "private/HostHooks.h"

namespace umbra::test {
namespace {

TEST(EraseSnooze, SleepsWhileIdleAndRefusesOnceInputArrived) {
  Stage stage(2, 2);
  const bigtime_t mark = idle_time();
  // Idle time equal to the mark is no input.
  EXPECT_EQ(erase_snooze(500, mark), B_OK);
  EXPECT_EQ(stage.clock().Now(), 500);
  stage.clock().AddInput(700);
  EXPECT_EQ(erase_snooze(500, mark), B_OK);  // the input arrives during this pause
  EXPECT_EQ(erase_snooze(500, mark), B_INTERRUPTED);
  EXPECT_EQ(stage.clock().Now(), 1000) << "no sleep once interrupted";
  EXPECT_EQ(stage.clock().SnoozeCount(), 2);
}

TEST(EraseSnooze, PassesOnTheStatusOfSnooze) {
  ScriptedClock failing(false, B_ERROR);
  set_clock(&failing);
  EXPECT_EQ(erase_snooze(10, idle_time()), B_ERROR);
  set_clock(nullptr);
}

struct effect_case {
  const char* name;
  erase_effect effect;
  int32 width;  // of the stage; W is one less
  int32 height;
};

// A square view with W = H = 100, except random_squares on W = 100, H = 10,
// where the size is always 1 (1111 squares).
const effect_case kCases[] = {
    {"random_lines", random_lines, 101, 101},   {"venetian", venetian, 101, 101},
    {"triple_wipe", triple_wipe, 101, 101},     {"quad_wipe", quad_wipe, 101, 101},
    {"circle_wipe", circle_wipe, 101, 101},     {"three_circle_wipe", three_circle_wipe, 101, 101},
    {"squaretate", squaretate, 101, 101},       {"fizzle", fizzle, 101, 101},
    {"random_squares", random_squares, 101, 11},
};

const effect_case& find_case(const std::string& name) {
  for (const auto& c : kCases)
    if (name == c.name) return c;
  ADD_FAILURE() << name;
  return kCases[0];
}

struct pacing {
  const char* name;
  size_t pauses_at_400;
  bigtime_t length_at_400;
  size_t pauses_at_0;  // each of length 0
};

TEST(ErasePacing, PauseCountsAndLengthsAtDefaultSpeedAndAtZero) {
  const pacing table[] = {
      {"random_lines", 4, 10000, 0},  // after lines 0, 25, 50, 75
      {"venetian", 25, 1600, 0},      // every 4th line
      {"triple_wipe", 38, 1600, 0},   // 150 lines, every 4th
      {"quad_wipe", 25, 3200, 0},     // 200 lines, every 8th
      {"circle_wipe", 64, 10000, 64},
      {"three_circle_wipe", 40, 10000, 40},
      {"squaretate", 8, 10000, 0},  // (2 x 100) / 25 steps
      {"fizzle", 31, 10000, 31},
      {"random_squares", 45, 10000, 0},  // squares 0, 25 ... 1100
  };
  for (const auto& p : table) {
    SCOPED_TRACE(p.name);
    const effect_case& c = find_case(p.name);
    for (const uint32 speed : {400u, 0u}) {
      Stage stage(c.width, c.height);
      srandom(17);
      c.effect(&stage.view(), speed, 25);
      const auto& snoozes = stage.clock().Snoozes();
      const size_t expected_count = speed ? p.pauses_at_400 : p.pauses_at_0;
      EXPECT_EQ(snoozes.size(), expected_count) << "speed " << speed;
      for (const bigtime_t s : snoozes) EXPECT_EQ(s, speed ? p.length_at_400 : 0);
    }
  }
}

TEST(ErasePacing, TheSpeedProductWrapsModulo2To32) {
  struct wrap {
    const char* name;
    uint32 speed;
    size_t pauses;
    bigtime_t length;
  };
  const wrap table[] = {
      {"random_lines", 0xFFFFFFFFu, 4, 4294967271LL},  // x 25
      {"venetian", 0xFFFFFFFFu, 25, 4294967292LL},     // x 4
      {"quad_wipe", 0xFFFFFFFFu, 25, 4294967288LL},    // x 8
      {"circle_wipe", 171798692u, 64, 4},              // x 25 = 2^32 + 4
      {"fizzle", 0x80000000u, 31, 2147483648LL},
      // A wrapped product of 0 is still a pause: the speed is not 0.
      {"venetian", 0x80000000u, 25, 0},
      {"random_squares", 0x40000000u, 45, 1073741824LL},
  };
  for (const auto& w : table) {
    SCOPED_TRACE(testing::Message() << w.name << " speed " << w.speed);
    const effect_case& c = find_case(w.name);
    Stage stage(c.width, c.height);
    srandom(3);
    c.effect(&stage.view(), w.speed, 25);
    const auto& snoozes = stage.clock().Snoozes();
    EXPECT_EQ(snoozes.size(), w.pauses);
    for (const bigtime_t s : snoozes) EXPECT_EQ(s, w.length);
  }
}

TEST(ErasePacing, GranularityTooSmallForTheSpacingPausesAfterEveryStep) {
  struct small {
    const char* name;
    uint32 granularity;
    size_t pauses;
    bigtime_t length;
  };
  const small table[] = {
      {"random_lines", 0, 100, 400},   {"venetian", 5, 100, 400},
      {"triple_wipe", 0, 150, 400},    {"quad_wipe", 2, 200, 400},
      {"squaretate", 0, 200, 400},     {"random_squares", 0, 1111, 400},
      {"circle_wipe", 0, 64, 0},       {"fizzle", 0, 31, 0},
  };
  for (const auto& s : table) {
    SCOPED_TRACE(s.name);
    const effect_case& c = find_case(s.name);
    Stage stage(c.width, c.height);
    srandom(4);
    c.effect(&stage.view(), 400, s.granularity);
    const auto& snoozes = stage.clock().Snoozes();
    EXPECT_EQ(snoozes.size(), s.pauses);
    for (const bigtime_t d : snoozes) EXPECT_EQ(d, s.length);
  }
}

// Runs one effect on a fresh stage under the trace.
std::vector<std::string> run_traced(const effect_case& c, uint32 speed, Clock* clock = nullptr,
                                    bigtime_t input_at = -1) {
  Stage stage(c.width, c.height);
  if (clock) set_clock(clock);
  if (input_at >= 0) stage.clock().AddInput(input_at);
  TraceCapture capture;
  srandom(23);
  c.effect(&stage.view(), speed, 25);
  return capture.Lines();
}

std::vector<std::string> after_input(const std::vector<std::string>& trace) {
  for (size_t i = 0; i < trace.size(); ++i)
    if (trace[i] == "input") return {trace.begin() + static_cast<long>(i) + 1, trace.end()};
  ADD_FAILURE() << "no input reached";
  return {};
}

TEST(EraseInput, StopsAtTheNextPauseWithNothingDrawnAfterIt) {
  // Input 1 us into the first pause; the steps up to the next pause are
  // drawn, then the effect returns. fizzle first pauses after pass 30 and
  // stops after the first row of cells of pass 31 (4 cells).
  const std::pair<const char*, size_t> table[] = {
      {"random_lines", 25}, {"venetian", 4},   {"triple_wipe", 4},
      {"quad_wipe", 8},     {"circle_wipe", 1}, {"three_circle_wipe", 6},
      {"squaretate", 4},    {"fizzle", 4},      {"random_squares", 25},
  };
  for (const auto& [name, drawn_after] : table) {
    SCOPED_TRACE(name);
    const effect_case& c = find_case(name);
    const auto trace = run_traced(c, 400, nullptr, 1);
    EXPECT_EQ(count_prefix(trace, "snooze"), 1);
    const auto rest = after_input(trace);
    EXPECT_EQ(drawing_lines(rest).size(), drawn_after);
    EXPECT_EQ(count_prefix(rest, "snooze"), 0);
    ASSERT_FALSE(rest.empty());
    // fizzle stops in the middle of a pass, before its sync.
    EXPECT_EQ(rest.back() == "sync", std::string(name) != "fizzle") << rest.back();
  }
}

TEST(EraseInput, AtSpeedZeroLineEffectsIgnoreInputAndTheOthersStop) {
  // The idle time drops right after the effect took its mark.
  const std::pair<const char*, size_t> table[] = {
      {"random_lines", 100},     {"venetian", 100},      {"triple_wipe", 150},
      {"quad_wipe", 200},        {"squaretate", 32},     {"random_squares", 1111},
      {"circle_wipe", 1},        {"three_circle_wipe", 6},
      {"fizzle", 4},  // the first row of cells of pass 0
  };
  for (const auto& [name, drawn] : table) {
    SCOPED_TRACE(name);
    ScriptedClock clock(true, B_OK);
    const auto trace = run_traced(find_case(name), 0, &clock);
    EXPECT_EQ(drawing_lines(trace).size(), drawn);
    EXPECT_TRUE(clock.Snoozes().empty()) << "interrupted pauses do not sleep";
  }
}

TEST(EraseInput, AtSpeedZeroTheCircleEffectsAndFizzleStillStopOnInput) {
  // The input is reached by the first pause of no length.
  const std::pair<const char*, size_t> table[] = {
      {"circle_wipe", 2},
      {"three_circle_wipe", 12},
      {"fizzle", 31 * 16 + 4},
  };
  for (const auto& [name, drawn] : table) {
    SCOPED_TRACE(name);
    const auto trace = run_traced(find_case(name), 0, nullptr, 0);
    EXPECT_EQ(drawing_lines(trace).size(), drawn);
  }
}

TEST(EraseInput, AFailedSnoozeEndsTheEffectLikeInput) {
  const std::pair<const char*, size_t> table[] = {
      {"random_lines", 1},   {"venetian", 1},    {"triple_wipe", 1},
      {"quad_wipe", 1},      {"circle_wipe", 1}, {"three_circle_wipe", 6},
      {"squaretate", 4},     {"fizzle", 31 * 16}, {"random_squares", 1},
  };
  for (const auto& [name, drawn] : table) {
    SCOPED_TRACE(name);
    ScriptedClock clock(false, B_ERROR);
    const auto trace = run_traced(find_case(name), 400, &clock);
    EXPECT_EQ(drawing_lines(trace).size(), drawn);
    EXPECT_EQ(clock.Snoozes().size(), 1u);
  }
}

}  // namespace
}  // namespace umbra::test
