// `umbra run --window-id`: drawing into a window another program made.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "live_fixture.h"

namespace umbra::test {
namespace {

using LiveEmbed = LiveTest;

TEST_F(LiveEmbed, DrawsIntoAnotherProgramsWindowUntilItGoes) {
  const unsigned long window = create_window(fX->display(), 180, 135);
  ASSERT_NE(window, 0u);
  UmbraProcess umbra(with({"run", "Probe", "--window-id", window_id_text(window)}, kPaint), Env());
  WindowPicture picture;
  EXPECT_TRUE(WaitForPicture(window, 2s, [](const WindowPicture& p) { return mostly_navy(p, 180, 135); }, &picture))
      << "navy " << picture.Count(0, 0, 64);
  // The window's owner closes it: the run ends the clean way.
  destroy_window(fX->display(), window);
  const auto outcome = umbra.Wait(2s);
  ASSERT_TRUE(outcome) << "still running after its window went";
  EXPECT_EQ(outcome->status, 0) << outcome->err;
}

TEST_F(LiveEmbed, FollowsTheWindowsSize) {
  const unsigned long window = create_window(fX->display(), 120, 90);
  UmbraProcess umbra(with({"run", "Probe", "--window-id", window_id_text(window)}, kPaint), Env());
  ASSERT_TRUE(WaitForPicture(window, 2s, [](const WindowPicture& p) { return mostly_navy(p, 120, 90); }));
  ASSERT_EQ(xdotool(fX->Name(), {"windowsize", "--sync", window_id_text(window), "200", "90"}), 0);
  EXPECT_TRUE(WaitForPicture(window, 2s, [](const WindowPicture& p) { return mostly_navy(p, 200, 90); }));
  umbra.Signal(SIGTERM);
  const auto outcome = umbra.Wait(2s);
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->status, 0) << outcome->err;
}

TEST_F(LiveEmbed, AWindowIdOfNoWindowIsAClearError) {
  const Outcome r = run_umbra({"run", "Probe", "--window-id", "0x7ffff0"}, Env());
  EXPECT_EQ(r.status, 1);
  ASSERT_EQ(r.ErrLines().size(), 1u) << r.err;
  EXPECT_NE(r.err.find("no window with id 0x7ffff0"), std::string::npos) << r.err;
}

// The picture reaches the window in its right colours whatever the display
// keeps: the canvas's own order through shared memory, 16-bit pixels
// (packed afresh), and a server without shared memory (put over the
// connection). Probe fills its view with navy; red and blue swapped or a
// channel misplaced shows as another colour.
TEST(LiveEmbedDisplays, RightColoursOnEachKindOfDisplay) {
  if (!Xvfb::Installed()) GTEST_SKIP() << "Xvfb is not installed";
  struct Kind {
    const char* name;
    int depth;
    std::vector<std::string> more;
  };
  const Kind kinds[] = {
      {"24-bit", 24, {}},
      {"16-bit", 16, {}},
      {"24-bit without MIT-SHM", 24, {"-extension", "MIT-SHM"}},
  };
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    Xvfb x("320x240", kind.depth, kind.more);
    ASSERT_TRUE(x.Started()) << "Xvfb did not start";
    const unsigned long window = create_window(x.display(), 96, 72);
    ASSERT_NE(window, 0u);
    UmbraProcess umbra(with({"run", "Probe", "--window-id", window_id_text(window)}, kPaint),
                       {{"DISPLAY", x.Name()}});
    // Navy within what 5 or 6 bits a channel keep.
    const auto navy = [](const WindowPicture& p) {
      return p.width == 96 && p.height == 72 && p.Count(0, 0, 64, 5) > 96 * 72 * 9 / 10;
    };
    WindowPicture picture;
    const auto until = std::chrono::steady_clock::now() + 3s;
    do {
      picture = capture_window(x.display(), window);
      if (picture.ok && navy(picture)) break;
      std::this_thread::sleep_for(30ms);
    } while (std::chrono::steady_clock::now() < until);
    ASSERT_TRUE(picture.ok) << "no picture of the window";
    EXPECT_TRUE(navy(picture)) << "navy " << picture.Count(0, 0, 64, 5) << ", the middle pixel "
                               << int(picture.rgb[(36 * 96 + 48) * 3]) << " " << int(picture.rgb[(36 * 96 + 48) * 3 + 1])
                               << " " << int(picture.rgb[(36 * 96 + 48) * 3 + 2]);
    umbra.Signal(SIGTERM);
    const auto outcome = umbra.Wait(2s);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->status, 0) << outcome->err;
  }
}

}  // namespace
}  // namespace umbra::test
