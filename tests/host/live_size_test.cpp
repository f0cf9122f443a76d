// Live runs at the largest sizes: a window larger than the display, a huge
// window of another program's. Each ends within a second of a signal or a
// key, its settings stored, however long its pictures take to show.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>

#include "settings/SettingsStore.h"
#include "live_fixture.h"

namespace umbra::test {
namespace {

using LiveSize = LiveTest;

struct Ending {
  const char* what;
  int signal;       // or 0 for the key
  const char* key;  // to our own window
};

// Once the signal or key has gone out.
void expect_clean_end(UmbraProcess& umbra, const std::filesystem::path& config, const std::string& module,
                      std::string* err = nullptr) {
  const auto sent = SteadyClock::now();
  const std::optional<Outcome> outcome = umbra.Wait(10s);
  ASSERT_TRUE(outcome) << "still running 10 s later";
  if (err) *err = outcome->err;
  // A second, with room for a loaded machine.
  EXPECT_LE(SteadyClock::now() - sent, 2s);
  EXPECT_EQ(outcome->status, 0) << outcome->err;
  // A run never writes the store.
  EXPECT_EQ(SettingsStore(config).Load(module).status, SettingsStore::Status::kMissing);
}

TEST_F(LiveSize, AWindowLargerThanTheDisplayIsClampedToItInOneLine) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    Ending ending;
  };
  const std::vector<std::string> run = {"run", "Probe", "--size", "16384x16384"};
  const Case cases[] = {
      {"window", run, {"SIGTERM", SIGTERM, nullptr}},
      {"window", run, {"q", 0, "q"}},
      {"preview", with(run, {"--preview"}), {"SIGINT", SIGINT, nullptr}},
      {"preview", with(run, {"--preview"}), {"Esc", 0, "Escape"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + ", " + c.ending.what);
    std::filesystem::remove_all(ConfigDir());
    UmbraProcess umbra(with(c.args, kPaint), Env());
    // The display is 800 x 600; a preview's 4:3 view fills it, scaled up.
    ASSERT_NE(WaitForNavy("Probe", 800, 600), 0u);
    if (c.ending.signal) {
      umbra.Signal(c.ending.signal);
    } else {
      ASSERT_TRUE(Focus("Probe"));
      ASSERT_EQ(xdotool(fX->Name(), {"key", c.ending.key}), 0);
    }
    std::string err;
    expect_clean_end(umbra, ConfigDir(), "Probe", &err);
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("16384x16384 does not fit the display (800x600); it opens at 800x600"), std::string::npos)
        << err;
  }
}

TEST_F(LiveSize, AHugeForeignWindowEndsWithinASecondOfASignal) {
  // Fringe shows its picture many times in each Draw.
  if (!std::filesystem::exists(real_module("Fringe"))) GTEST_SKIP() << "Fringe is not built";
  // Far larger than the screen, and not ours to make smaller: each picture
  // is a gigabyte of pixels to scale up and send.
  const unsigned long window = create_window(fX->display(), 16384, 16384);
  ASSERT_NE(window, 0u);
  for (const Ending& e : {Ending{"SIGTERM", SIGTERM, nullptr}, Ending{"SIGINT", SIGINT, nullptr}}) {
    SCOPED_TRACE(e.what);
    std::filesystem::remove_all(ConfigDir());
    UmbraProcess umbra({"run", "Fringe", "--preview", "--window-id", window_id_text(window)}, Env());
    // Into its first Draw by now, past the first picture (seconds, before
    // pictures went out in bands), showing a picture for each row drawn.
    ASSERT_FALSE(umbra.Wait(4s)) << umbra.Wait(0ms)->err;
    umbra.Signal(e.signal);
    expect_clean_end(umbra, ConfigDir(), "Fringe");
  }
}

}  // namespace
}  // namespace umbra::test
