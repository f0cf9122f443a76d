// The fixture of the tests of live runs on Wayland: a headless sway of the
// test's own, a settings store, and ways to wait for what an output shows.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "host_process.h"
#include "wayland_compositor.h"

namespace umbra::test {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

// Pixels of `picture` within `tolerance` of (r, g, b) in every channel.
int64_t count_colour(const Canvas& picture, uint8 r, uint8 g, uint8 b, int tolerance = 8);

class WaylandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string missing = HeadlessCompositor::Missing(HeadlessCompositor::Kind::kSway);
    if (!missing.empty()) GTEST_SKIP() << missing;
    fSway = std::make_unique<HeadlessCompositor>();
    ASSERT_TRUE(fSway->Started()) << fSway->Log();
  }

  std::filesystem::path ConfigDir() const { return fConfig / "config"; }

  std::map<std::string, std::string> Env(std::map<std::string, std::string> more = {}) const {
    for (const auto& [k, v] : fSway->ClientEnv()) more.emplace(k, v);
    more.emplace("UMBRA_CONFIG_DIR", ConfigDir().string());
    return more;
  }

  // Waits until most of the output shows (r, g, b).
  bool WaitForColour(const std::string& output, uint8 r, uint8 g, uint8 b, std::chrono::milliseconds timeout) {
    const auto until = SteadyClock::now() + timeout;
    for (;;) {
      const Canvas picture = fSway->Picture(output);
      const int64_t all = static_cast<int64_t>(picture.width()) * picture.height();
      if (all > 1 && count_colour(picture, r, g, b) > all * 9 / 10) return true;
      if (SteadyClock::now() >= until) return false;
      std::this_thread::sleep_for(50ms);
    }
  }

  std::unique_ptr<HeadlessCompositor> fSway;
  TempDir fConfig;
};

}  // namespace umbra::test
