// The fixture of the tests on KDE's compositor: one headless KWin shared by
// every test of the program (it is slow to start), a settings store of the
// test's own, and ways to wait for what its output shows.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>

#include "host_process.h"
#include "wayland_compositor.h"
#include "wayland_fixture.h"

namespace umbra::test {

// KWin's one virtual output.
inline constexpr const char* kKwinOutput = "Virtual-0";

class KwinTest : public ::testing::Test {
 protected:
  // Started at the first test that needs it, ended when the program ends.
  static HeadlessCompositor& Kwin();

  void SetUp() override {
    const std::string missing = HeadlessCompositor::Missing(HeadlessCompositor::Kind::kKwin);
    if (!missing.empty()) GTEST_SKIP() << missing;
    ASSERT_TRUE(Kwin().Started()) << Kwin().Log();
  }

  std::filesystem::path ConfigDir() const { return fConfig / "config"; }

  std::map<std::string, std::string> Env(std::map<std::string, std::string> more = {}) const {
    for (const auto& [k, v] : Kwin().ClientEnv()) more.emplace(k, v);
    more.emplace("UMBRA_CONFIG_DIR", ConfigDir().string());
    return more;
  }

  // Waits until most of the output shows (r, g, b).
  static bool WaitForColour(uint8 r, uint8 g, uint8 b, std::chrono::milliseconds timeout) {
    const auto until = SteadyClock::now() + timeout;
    for (;;) {
      const Canvas picture = Kwin().Picture(kKwinOutput);
      const int64_t all = static_cast<int64_t>(picture.width()) * picture.height();
      if (all > 1 && count_colour(picture, r, g, b) > all * 9 / 10) return true;
      if (SteadyClock::now() >= until) return false;
      std::this_thread::sleep_for(50ms);
    }
  }

  TempDir fConfig;
};

}  // namespace umbra::test
