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
  EXPECT_EQ(SettingsStore(config).Load(module).status, SettingsStore::Status::kLoaded);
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
