// `umbra trace`: the exact log, its order around the module's own output,
// the virtual clock's inputs, and the saved record's formatting.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "host_process.h"

namespace umbra::test {
namespace {

using Lines = std::vector<std::string>;

// The column Probe fills in each frame: its only random draw.
Lines probe_columns(unsigned seed, int frames, int width) {
  srandom(seed);
  Lines columns;
  for (int i = 0; i < frames; ++i) columns.push_back(std::to_string(random() % width));
  return columns;
}

TEST(Trace, GoldenLogOfASmallRun) {
  const Outcome r = run_umbra({"trace", "Probe", "--size", "8x6", "--frames", "2", "--seed", "7"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const Lines x = probe_columns(7, 2, 8);
  const std::string expected =
      "construct Probe\n"
      "tick 20000\n"
      "seed 7\n"
      "start 8 6 0\n"
      "low 0 0 64 255\n"
      "draw 0\n"
      "fillrect 0 0 7 5 low\n"
      "high 0 200 100 255\n"
      "fillrect " + x[0] + " 0 " + x[0] + " 5 high\n"
      "line 0 0 7 0 high\n"
      "draw 1\n"
      "high 40 200 100 255\n"
      "fillrect " + x[1] + " 0 " + x[1] + " 5 high\n"
      "line 0 1 7 1 high\n"
      "stop\n";
  EXPECT_EQ(r.out, expected);
}

TEST(Trace, SameSeedSameOutputAndNoSeedLineWithoutSeed) {
  const std::vector<std::string> args{"trace", "Probe", "--frames", "20", "--seed", "12345"};
  const Outcome a = run_umbra(args);
  const Outcome b = run_umbra(args);
  ASSERT_EQ(a.status, 0) << a.err;
  EXPECT_EQ(a.out, b.out);
  const Outcome other = run_umbra({"trace", "Probe", "--frames", "20", "--seed", "54321"});
  EXPECT_NE(a.out, other.out);

  const Outcome unseeded = run_umbra({"trace", "Probe", "--frames", "1"});
  ASSERT_EQ(unseeded.status, 0);
  for (const std::string& line : unseeded.OutLines()) EXPECT_NE(line.rfind("seed", 0), 0u) << line;
}

TEST(Trace, ZeroFramesStillStartsAndStops) {
  const Outcome r = run_umbra({"trace", "Probe", "--frames", "0", "--size", "3x2"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "construct Probe\ntick 20000\nstart 3 2 0\nlow 0 0 64 255\nstop\n");
}

// Probe pauses in three steps of 5 ms from the start of each Draw, and its
// Draws start every 20 ms; an input stops its pauses early.
TEST(Trace, InputLinesStandWhereTheClockReachesThem) {
  struct Case {
    const char* name;
    std::vector<std::string> at;
    Lines expected;  // the log, keeping only draw, snooze and input lines
  };
  const Lines quiet{"draw 0", "snooze 5000", "snooze 5000", "snooze 5000",
                    "draw 1", "snooze 5000", "snooze 5000", "snooze 5000"};
  auto with_input = [&](size_t before) {
    Lines lines = quiet;
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(before), "input");
    return lines;
  };
  // An input read as the idle mark of a Draw has happened already: that
  // Draw pauses in full.
  const std::vector<Case> cases = {
      {"none", {}, quiet},
      {"at time 0: before the first draw line", {"0"}, with_input(0)},
      {"inside a pause: after the snooze that passes it, which ends the pauses",
       {"0.012"}, with_input(4)},
      {"exactly at a pause's end: that snooze reaches it",
       {"0.005"}, {"draw 0", "snooze 5000", "input", "draw 1", "snooze 5000", "snooze 5000", "snooze 5000"}},
      {"rounded down to the nearest microsecond",
       {"0.0050004"}, {"draw 0", "snooze 5000", "input", "draw 1", "snooze 5000", "snooze 5000", "snooze 5000"}},
      {"rounded up to the nearest microsecond", {"0.0050006"},
       {"draw 0", "snooze 5000", "snooze 5000", "input", "draw 1", "snooze 5000", "snooze 5000", "snooze 5000"}},
      {"between draws: just before the next draw line", {"0.018"}, with_input(4)},
      {"at a draw's start: just before its draw line", {"0.020"}, with_input(4)},
      {"after the end of the last draw: never reached", {"0.0351", "7"}, quiet},
      {"two inputs, given out of order", {"0.025", "0.001"},
       {"draw 0", "snooze 5000", "input", "draw 1", "snooze 5000", "input"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"trace", "Probe", "--frames", "2", "--set", "steps=3"};
    for (const std::string& t : c.at) {
      args.push_back("--input-at");
      args.push_back(t);
    }
    const Outcome r = run_umbra(args);
    ASSERT_EQ(r.status, 0) << c.name << ": " << r.err;
    Lines kept;
    for (const std::string& line : r.OutLines()) {
      if (line.rfind("draw", 0) == 0 || line.rfind("snooze", 0) == 0 || line == "input") kept.push_back(line);
    }
    EXPECT_EQ(kept, c.expected) << c.name;
  }
}

TEST(Trace, ModuleOutputInterleavesWithTheLog) {
  const Outcome r = run_umbra({"trace", "Probe", "--frames", "2", "--set", "chatty=true", "--size", "4x4"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Lines lines = r.OutLines();
  // Probe prints after its drawing calls, so each print closes its frame.
  std::vector<size_t> draws, prints;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind("draw ", 0) == 0) draws.push_back(i);
    if (lines[i].rfind("probe frame ", 0) == 0) prints.push_back(i);
  }
  ASSERT_EQ(draws.size(), 2u);
  ASSERT_EQ(prints.size(), 2u);
  EXPECT_EQ(lines[prints[0] - 1], "line 0 0 3 0 high");
  EXPECT_EQ(prints[0] + 1, draws[1]);
  EXPECT_EQ(lines[prints[1] + 1], "stop");
  // The image id is the host's number for the loaded plug-in: one plug-in
  // loaded, so it is the first.
  EXPECT_EQ(lines[prints[0]], "probe frame 0 image 1");
}

TEST(Trace, SaveLogsFieldsThenInfoWithExactFormatting) {
  const Outcome r = run_umbra({"trace", "Probe", "--frames", "0", "--save"});
  ASSERT_EQ(r.status, 0) << r.err;
  Lines lines = r.OutLines();
  ASSERT_GE(lines.size(), 12u);
  const Lines tail(lines.end() - 12, lines.end());
  const Lines expected{
      "stop",
      "field delay int32 20000",
      "field steps int32 0",
      "field pause int32 5000",
      "field chatty bool false",
      "field paint bool false",
      "field grab bool false",
      "field ratio float 0.100000001",
      "field scale double 0.10000000000000001",
      "field tint color 10 20 30 40",
      "field blob data:52415754 dead01",
      "info randomizable bool true",
  };
  EXPECT_EQ(tail, expected);

  const Outcome quiet = run_umbra({"trace", "Quiet", "--frames", "0", "--save"});
  ASSERT_EQ(quiet.status, 0) << quiet.err;
  EXPECT_EQ(quiet.OutLines().back(), "field blob data:52415754 dead01");
}

TEST(Trace, ViewColourSetInStartSaverFillsTheViewUnlogged) {
  TempDir dir;
  const Outcome r = run_umbra({"trace", "Probe", "--frames", "0", "--size", "5x4", "--set", "paint=true",
                               "--set", "tint=#336699", "--png", (dir / "v.png").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "construct Probe\ntick 20000\nstart 5 4 0\nviewcolor 51 102 153 255\nlow 0 0 64 255\nstop\n");
}

// In a full-screen run the screen is the view; a preview's screen is a
// separate 640 x 480 picture, or the --screen picture at its own size.
TEST(Trace, WhatTheScreenIs) {
  TempDir dir;
  // A 30 x 20 picture made by a render of Probe's first frame.
  const std::string picture = (dir / "screen.png").string();
  ASSERT_EQ(run_umbra({"render", "Probe", "--size", "30x20", "--frames", "1", "-o", picture}).status, 0);

  struct Case {
    std::vector<std::string> extra;
    std::string bitmap;
  };
  const std::vector<Case> cases = {
      {{}, "drawbitmap 0 0 99 49 0 0 99 49"},
      {{"--screen", picture}, "drawbitmap 0 0 99 49 0 0 99 49"},
      {{"--preview"}, "drawbitmap 0 0 639 479 0 0 99 49"},
      {{"--preview", "--screen", picture}, "drawbitmap 0 0 29 19 0 0 99 49"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"trace", "Probe", "--frames", "0", "--size", "100x50", "--set", "grab=true"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const Outcome r = run_umbra(args);
    ASSERT_EQ(r.status, 0) << r.err;
    const Lines lines = r.OutLines();
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[4], c.bitmap) << c.extra.size();
  }
}

}  // namespace
}  // namespace umbra::test
