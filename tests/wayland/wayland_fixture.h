// The fixture of the tests of live runs on Wayland: a headless sway of the
// test's own, a settings store, and ways to wait for what an output shows.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "host_process.h"
#include "live/SaverSession.h"
#include "live_x11.h"
#include "wayland_compositor.h"

namespace umbra::test {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

// Pixels of `picture` within `tolerance` of (r, g, b) in every channel.
int64_t count_colour(const Canvas& picture, uint8 r, uint8 g, uint8 b, int tolerance = 8);

// Waits until a saver service has said `word` (a line of its own, or one
// starting "word:") `count` times.
bool wait_for_line(UmbraProcess& saver, const std::string& word, int count, std::chrono::milliseconds timeout);

// Waits for a saver session's events until `want` says they are what the
// test waits for; false at the timeout.
bool wait_for_events(SaverSession& session, std::chrono::milliseconds timeout,
                     const std::function<bool(const SaverSession::Events&)>& want);

// This process's environment changed while it lives (an empty value
// unsets), for a client of the compositor made in the test's own process.
class ScopedEnv {
 public:
  explicit ScopedEnv(const std::map<std::string, std::string>& env);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::vector<std::pair<std::string, std::string>> fSaved;
};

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
