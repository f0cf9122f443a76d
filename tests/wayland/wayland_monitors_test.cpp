// `umbra monitors` in a Wayland session: the compositor's outputs.
#include <gtest/gtest.h>

#include "host_process.h"
#include "wayland_compositor.h"

namespace umbra::test {
namespace {

// The skip comes before the compositor is made, so a machine without sway does not fail. Both
// outputs are 640 wide and laid side by side, so the second starts at +640+0.
TEST(WaylandMonitors, ListsEveryOutputWithTheFirstAsPrimary) {
  const std::string missing = HeadlessCompositor::Missing(HeadlessCompositor::Kind::kSway);
  if (!missing.empty()) GTEST_SKIP() << missing;
  HeadlessCompositor sway;
  ASSERT_TRUE(sway.Started()) << sway.Log();
  ASSERT_TRUE(sway.AddOutput()) << sway.Log();
  const Outcome listed = run_umbra({"monitors"}, sway.ClientEnv());
  ASSERT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.OutLines(),
            (std::vector<std::string>{"HEADLESS-1 640x480+0+0 60Hz primary", "HEADLESS-2 640x480+640+0 60Hz"}));
}

// The socket's path lies in a new temporary directory where nothing listens. An absolute
// WAYLAND_DISPLAY is used as it stands, not looked up under XDG_RUNTIME_DIR, so a session already
// running is not reached.
TEST(WaylandMonitors, NoCompositorAtTheSocketIsOneLine) {
  TempDir dir;
  const Outcome listed = run_umbra({"monitors"}, {{"WAYLAND_DISPLAY", (dir / "wayland-9").string()}, {"DISPLAY", ""}});
  EXPECT_EQ(listed.status, 1);
  ASSERT_EQ(listed.ErrLines().size(), 1u) << listed.err;
  EXPECT_NE(listed.err.find("cannot connect to Wayland compositor"), std::string::npos) << listed.err;
}

}  // namespace
}  // namespace umbra::test
