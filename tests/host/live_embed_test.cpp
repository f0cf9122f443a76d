// `umbra run --window-id`: drawing into a window another program made.
#include <gtest/gtest.h>
#include <signal.h>

#include "live_fixture.h"

namespace umbra::test {
namespace {

using LiveEmbed = LiveTest;

TEST_F(LiveEmbed, DrawsIntoAnotherProgramsWindowUntilItGoes) {
  const unsigned long window = create_window(fX->display(), 180, 135);
  ASSERT_NE(window, 0u);
  UmbraProcess umbra(with({"run", "Probe", "--window-id", window_id_text(window)}, kPaint), Env());
  WindowPicture picture;
  // mostly_navy wants the exact size and more than nine tenths navy: of 180 x 135 = 24300 pixels,
  // at least 21871.
  EXPECT_TRUE(WaitForPicture(window, 2s, [](const WindowPicture& p) { return mostly_navy(p, 180, 135); }, &picture))
      << "navy " << picture.Count(0, 0, 64);
  // The window's owner closes it: the run ends the clean way.
  destroy_window(fX->display(), window);
  const auto outcome = umbra.Wait(2s);
  // Wait gives an empty optional on timeout, so this must stop the test before outcome is
  // dereferenced.
  ASSERT_TRUE(outcome) << "still running after its window went";
  EXPECT_EQ(outcome->status, 0) << outcome->err;
}

TEST_F(LiveEmbed, FollowsTheWindowsSize) {
  const unsigned long window = create_window(fX->display(), 120, 90);
  UmbraProcess umbra(with({"run", "Probe", "--window-id", window_id_text(window)}, kPaint), Env());
  // The resize must come after the first picture, or the run could simply start at the new size
  // and following would go untested.
  ASSERT_TRUE(WaitForPicture(window, 2s, [](const WindowPicture& p) { return mostly_navy(p, 120, 90); }));
  ASSERT_EQ(xdotool(fX->Name(), {"windowsize", "--sync", window_id_text(window), "200", "90"}), 0);
  // A view left at 120 x 90 has 10800 pixels, short of the more than 16200 navy ones that 200 x 90
  // needs.
  EXPECT_TRUE(WaitForPicture(window, 2s, [](const WindowPicture& p) { return mostly_navy(p, 200, 90); }));
  // The window stays open here, so a signal has to end the run.
  umbra.Signal(SIGTERM);
  const auto outcome = umbra.Wait(2s);
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->status, 0) << outcome->err;
}

TEST_F(LiveEmbed, AWindowIdOfNoWindowIsAClearError) {
  // Env() names the running Xvfb, so the failure comes from the id and not from a lack of display.
  const Outcome r = run_umbra({"run", "Probe", "--window-id", "0x7ffff0"}, Env());
  EXPECT_EQ(r.status, 1);
  ASSERT_EQ(r.ErrLines().size(), 1u) << r.err;
  EXPECT_NE(r.err.find("no window with id 0x7ffff0"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace umbra::test
