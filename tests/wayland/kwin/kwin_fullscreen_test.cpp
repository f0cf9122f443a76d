// Full screen on KWin: its output as `umbra monitors` lists it, the
// module's layer-shell surface over it, and a person's input ends the run.
#include <functional>

#include "kwin_fixture.h"

namespace umbra::test {
namespace {

using KwinFullScreen = KwinTest;

TEST_F(KwinFullScreen, MonitorsListsTheOutputAsKwinDescribesIt) {
  const Outcome listed = run_umbra({"monitors"}, Env());
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.out, std::string(kKwinOutput) + " 800x600+0+0 60Hz primary\n") << listed.err;
}

TEST_F(KwinFullScreen, TheModuleShowsAndInputEndsTheRun) {
  const std::pair<const char*, std::function<int()>> inputs[] = {
      {"a key", [] { return Kwin().PressKey(); }},
      {"a pointer move", [] { return Kwin().MovePointerFar(); }},
  };
  for (const auto& [what, give] : inputs) {
    SCOPED_TRACE(what);
    UmbraProcess run({"run", "Probe", "--fullscreen", "--fade", "0"}, Env());
    // Probe fills its view with navy in its first Draw.
    if (!WaitForColour(0, 0, 64, 5s)) {
      run.Signal(SIGTERM);
      FAIL() << "no module on " << kKwinOutput << ": " << run.Wait(2s).value_or(Outcome{}).err;
    }
    ASSERT_EQ(give(), 0);
    const auto given = SteadyClock::now();
    const std::optional<Outcome> ended = run.Wait(3s);
    ASSERT_TRUE(ended) << "the run went on after " << what;
    EXPECT_LT(SteadyClock::now() - given, 1s);
    EXPECT_EQ(ended->status, 0) << ended->err;
    // KWin has no screencopy: the one line of the run's.
    EXPECT_EQ(ended->err,
              "umbra: the Wayland compositor offers no screencopy (zwlr_screencopy_manager_v1) to take the desktop "
              "with; the modules start from the built-in picture\n");
    // Nothing stored, the surface gone: the desktop shows again.
    EXPECT_FALSE(std::filesystem::exists(ConfigDir()));
    EXPECT_TRUE(WaitForColour(0x20, 0x40, 0x60, 2s));
  }
}

}  // namespace
}  // namespace umbra::test
