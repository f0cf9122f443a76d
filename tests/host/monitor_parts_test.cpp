// The parts of a full-screen run over several monitors that need no
// display: which monitors are covered, each one's piece of the desktop, the
// fade's mix, the modules a random run picks per monitor, a module's
// process telling its end, and pixels on their way to an X visual.
#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <thread>
#include <utility>

#include "base/HostError.h"
#include "live/FadeIn.h"
#include "live/ModuleChild.h"
#include "live/ModuleOrder.h"
#include "live/Monitor.h"
#include "live/MonitorChoice.h"
#include "live/PictureCut.h"

namespace umbra {
namespace {

std::vector<Monitor> desk() {
  Monitor left{"LEFT", 0, 0, 1920, 1080, 60, true};
  Monitor right{"RIGHT", 1920, 0, 1920, 1080, 59.94, false};
  return {left, right};
}

TEST(MonitorChoice, NamesAndNumbersPickMonitorsAndAnythingElseListsThem) {
  struct Case {
    std::vector<std::string> wanted;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {{}, {}},
      {{"RIGHT"}, {"RIGHT"}},
      {{"1", "0"}, {"RIGHT", "LEFT"}},
      {{"LEFT", "0"}, {"LEFT"}},  // the same one twice is once
  };
  for (const Case& c : cases) EXPECT_EQ(monitor_names(desk(), c.wanted), c.names);
  for (const std::string bad : {"MIDDLE", "2", "-1", "left", "", "99999999999"}) {
    try {
      monitor_names(desk(), {bad});
      ADD_FAILURE() << bad << " was taken";
    } catch (const HostError& e) {
      EXPECT_EQ(e.status(), 2);
      EXPECT_EQ(std::string(e.what()), "no monitor \"" + bad + "\"; the monitors are: 0 LEFT, 1 RIGHT");
    }
  }
}

TEST(MonitorChoice, MonitorsNoViewCanBeMadeForAreSkippedWithALine) {
  std::vector<Monitor> all = desk();
  all.push_back(Monitor{"ZERO", 0, 0, 0, 1080});
  all.push_back(Monitor{"HUGE", 0, 0, 20000, 1080});
  std::vector<std::string> skipped;
  const std::vector<Monitor> covered = covered_monitors(all, {}, &skipped);
  ASSERT_EQ(covered.size(), 2u);
  EXPECT_EQ(covered[0].name, "LEFT");
  EXPECT_EQ(covered[1].name, "RIGHT");
  EXPECT_EQ(skipped, (std::vector<std::string>{
                         "monitor ZERO is 0x1080; skipped (a view is 1 to 16384 pixels a side)",
                         "monitor HUGE is 20000x1080; skipped (a view is 1 to 16384 pixels a side)"}));
  skipped.clear();
  const std::vector<Monitor> named = covered_monitors(all, {"RIGHT"}, &skipped);
  ASSERT_EQ(named.size(), 1u);
  EXPECT_EQ(named[0].name, "RIGHT");
  EXPECT_TRUE(skipped.empty()) << "a monitor not asked for is no news";
}

// Monitors the user set win over the server's own they overlap: an
// ultra-wide output split in two is two places, two outputs joined are one;
// the automatic ones they do not overlap stay.
TEST(MonitorChoice, SetMonitorsWinOverTheAutomaticOnesTheyOverlap) {
  auto set = [](const char* name, int32 x, int32 width) { return Monitor{name, x, 0, width, 1080, 60, false, false}; };
  auto automatic = [](const char* name, int32 x, int32 width) { return Monitor{name, x, 0, width, 1080, 60, false, true}; };
  struct Case {
    const char* what;
    std::vector<Monitor> listed;
    std::vector<std::string> kept;
    std::vector<std::string> leftOut;
  };
  const Case cases[] = {
      {"one output split in two",
       {set("LEFT", 0, 1920), set("RIGHT", 1920, 1920), automatic("screen", 0, 3840)},
       {"LEFT", "RIGHT"},
       {"monitor screen 3840x1080+0+0 is left out: LEFT and RIGHT, set with xrandr --setmonitor, overlap it"}},
      {"two outputs joined in one",
       {automatic("DP-1", 0, 1920), automatic("DP-2", 1920, 1920), set("WIDE", 0, 3840)},
       {"WIDE"},
       {"monitor DP-1 1920x1080+0+0 is left out: WIDE, set with xrandr --setmonitor, overlaps it",
        "monitor DP-2 1920x1080+1920+0 is left out: WIDE, set with xrandr --setmonitor, overlaps it"}},
      {"a set monitor beside an output, touching it",
       {automatic("DP-1", 0, 1920), set("BESIDE", 1920, 1280)},
       {"DP-1", "BESIDE"},
       {}},
      {"only the server's own", {automatic("DP-1", 0, 1920), automatic("DP-2", 1920, 1920)}, {"DP-1", "DP-2"}, {}},
      {"set monitors that overlap each other stay", {set("A", 0, 1920), set("B", 1000, 1920)}, {"A", "B"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> leftOut;
    std::vector<std::string> kept;
    for (const Monitor& m : prefer_set_monitors(c.listed, &leftOut)) kept.push_back(m.name);
    EXPECT_EQ(kept, c.kept);
    EXPECT_EQ(leftOut, c.leftOut);
    // A run covers the same, says the same, and numbers them alike.
    std::vector<std::string> skipped, covered;
    for (const Monitor& m : covered_monitors(c.listed, {}, &skipped)) covered.push_back(m.name);
    EXPECT_EQ(covered, c.kept);
    EXPECT_EQ(skipped, c.leftOut);
    EXPECT_EQ(monitor_names(c.listed, {"0"}), std::vector<std::string>{c.kept[0]});
  }
}

TEST(MonitorText, NameGeometryRateAndPrimary) {
  EXPECT_EQ(monitor_text(desk()[0]), "LEFT 1920x1080+0+0 60Hz primary");
  EXPECT_EQ(monitor_text(desk()[1]), "RIGHT 1920x1080+1920+0 59.94Hz");
  EXPECT_EQ(monitor_text(Monitor{"DP-2", -1280, -20, 1280, 1024, 75}), "DP-2 1280x1024-1280-20 75Hz");
}

// A picture whose every pixel tells where it is.
Canvas numbered(int32 w, int32 h) {
  Canvas c(w, h);
  for (int32 y = 0; y < h; ++y)
    for (int32 x = 0; x < w; ++x) c.WritableRow(y)[x] = pack_opaque(rgb_color{uint8(x), uint8(y), 7, 255});
  return c;
}

TEST(PictureCut, EachPieceIsWhatItsMonitorShowedAndBlackBeyondThePicture) {
  const Canvas desktop = numbered(40, 20);
  const pixel_t black = pack_opaque(rgb_color{0, 0, 0, 255});
  struct Case {
    int32 x, y, w, h;
  };
  // Inside; the right half; reaching past each edge; wholly outside.
  for (const Case c : {Case{0, 0, 20, 20}, Case{20, 0, 20, 20}, Case{30, 15, 20, 10}, Case{-5, -3, 10, 8},
                       Case{50, 0, 5, 5}}) {
    const Canvas piece = cut_picture(desktop, c.x, c.y, c.w, c.h);
    ASSERT_EQ(piece.width(), c.w);
    ASSERT_EQ(piece.height(), c.h);
    for (int32 y = 0; y < c.h; ++y)
      for (int32 x = 0; x < c.w; ++x) {
        const int32 sx = c.x + x, sy = c.y + y;
        const bool inside = sx >= 0 && sy >= 0 && sx < 40 && sy < 20;
        ASSERT_EQ(piece.at(x, y), inside ? desktop.at(sx, sy) : black) << c.x << "," << c.y << ": " << x << "," << y;
      }
  }
}

TEST(FadeIn, MixesGoFromTheOneToTheOther) {
  const pixel_t a = pack_opaque(rgb_color{255, 0, 40, 255}), b = pack_opaque(rgb_color{0, 200, 64, 255});
  EXPECT_EQ(mix_pixels(a, b, 0), a);
  EXPECT_EQ(mix_pixels(a, b, 256), b);
  const rgb_color half = unpack(mix_pixels(a, b, 128));
  EXPECT_EQ(half.red, 127);
  EXPECT_EQ(half.green, 100);
  EXPECT_EQ(half.blue, 52);
  EXPECT_EQ(half.alpha, 255);
}

TEST(FadeIn, NoFadeIsTheViewItselfAndAFadeShowsTheViewWholeWhenItEnds) {
  Canvas view(8, 4), desktop(8, 4);
  const pixel_t navy = pack_opaque(rgb_color{0, 0, 64, 255}), red = pack_opaque(rgb_color{255, 0, 0, 255});
  std::fill_n(view.WritablePixels(), 32, navy);
  std::fill_n(desktop.WritablePixels(), 32, red);
  EXPECT_FALSE(fade_in(&desktop, 0)) << "a fade of 0 is none";

  // A fade of a microsecond: its first frame is the desktop, the next (its
  // end) the view, marked whole, and from then on the view itself is shown.
  auto frame = fade_in(&desktop, 1);
  ASSERT_TRUE(frame);
  view.ClearChanges();
  const Canvas& start = frame(view);
  for (int32 i = 0; i < 32; ++i) EXPECT_EQ(start.pixels()[i], red);
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  Canvas& last = frame(view);
  EXPECT_NE(&last, &view);
  EXPECT_TRUE(last.WhollyChanged());
  for (int32 i = 0; i < 32; ++i) EXPECT_EQ(last.pixels()[i], navy);
  EXPECT_EQ(&frame(view), &view);

  // A long one starts from the desktop, fitted when of another size.
  Canvas small(2, 1);
  std::fill_n(small.WritablePixels(), 2, red);
  auto slow = fade_in(&small, 1000000000);
  const Canvas& first = slow(view);
  EXPECT_EQ(first.width(), 8);
  for (int32 i = 0; i < 32; ++i) EXPECT_EQ(first.pixels()[i], red);
}

TEST(ModuleOrder, APickForOneMonitorAvoidsTheOthersWhileThereAreEnough) {
  ModuleOrder order(3);
  for (int i = 0; i < 200; ++i) {
    const size_t shown = order.Next();
    const size_t pick = order.NextApartFrom({shown});
    EXPECT_NE(pick, shown);
    EXPECT_LT(pick, 3u);
  }
  // More monitors than modules: a pick all the same.
  ModuleOrder one(1);
  EXPECT_EQ(one.NextApartFrom({0}), 0u);
}

// The run sleeps until one of its modules' processes ends; the wake-up
// must come, and say it truly. The process is this test program again,
// asked to run no test.
TEST(ModuleChild, ItsEndWakesAWaitAndIsThenKnownWithoutWaiting) {
  ModuleChild child({"--gtest_filter=-*"}, -1);
  // Such a system is looked at now and then instead.
  if (child.EndFd() < 0) GTEST_SKIP() << "this system cannot wait for a process's end";
  pollfd end{child.EndFd(), POLLIN, 0};
  ASSERT_EQ(poll(&end, 1, 20000), 1) << "no word of its end";
  EXPECT_TRUE(child.Ended());
  EXPECT_EQ(child.Status(), 0) << child.EndingText();
}

}  // namespace
}  // namespace umbra
