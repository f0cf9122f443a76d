// The fixture of the tests of live runs: a private Xvfb and settings store,
// and ways to wait for what a real window shows.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host_process.h"
#include "live_x11.h"

namespace umbra::test {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

// Probe fills its view with the tint when asked to paint, then with navy
// (its low colour) in its first Draw, and draws a line or two a frame.
const std::vector<std::string> kPaint = {"--set", "paint=true", "--set", "tint=#ff00ff"};
// Each Draw of Probe waits 1000 x 5 ms, stopping early on input as long
// transitions do.
const std::vector<std::string> kLongDraws = {"--set", "steps=1000", "--set", "pause=5000"};

inline std::vector<std::string> with(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

inline bool mostly_navy(const WindowPicture& p, int width, int height) {
  return p.width == width && p.height == height && p.Count(0, 0, 64) > static_cast<int64_t>(width) * height * 9 / 10;
}

class LiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Xvfb::Installed()) GTEST_SKIP() << "Xvfb is not installed";
    fX = std::make_unique<Xvfb>("800x600");
    ASSERT_TRUE(fX->Started()) << "Xvfb did not start";
  }

  std::filesystem::path ConfigDir() const { return fConfig / "config"; }

  std::map<std::string, std::string> Env(std::map<std::string, std::string> more = {}) const {
    more.emplace("DISPLAY", fX->Name());
    more.emplace("UMBRA_CONFIG_DIR", ConfigDir().string());
    more.emplace("SDL_VIDEODRIVER", "x11");
    return more;
  }

  // Waits for the picture of the window to satisfy `good`.
  bool WaitForPicture(unsigned long window, std::chrono::milliseconds timeout,
                      const std::function<bool(const WindowPicture&)>& good, WindowPicture* last = nullptr) {
    const auto until = SteadyClock::now() + timeout;
    for (;;) {
      const WindowPicture picture = capture_window(fX->display(), window);
      if (last) *last = picture;
      if (picture.ok && good(picture)) return true;
      if (SteadyClock::now() >= until) return false;
      std::this_thread::sleep_for(30ms);
    }
  }

  // The window whose title holds `name`, once Probe's navy fills it. Looked
  // up afresh each time: a window may be made again on its way to full
  // screen.
  unsigned long WaitForNavy(const std::string& name, int width, int height) {
    const auto until = SteadyClock::now() + 4s;
    WindowPicture last;
    unsigned long window = 0;
    for (;;) {
      window = find_window(fX->display(), name);
      if (window != 0) {
        last = capture_window(fX->display(), window);
        if (last.ok && mostly_navy(last, width, height)) return window;
      }
      if (SteadyClock::now() >= until) break;
      std::this_thread::sleep_for(30ms);
    }
    if (window == 0) ADD_FAILURE() << "no window named " << name;
    else ADD_FAILURE() << "the window shows " << last.width << "x" << last.height << " with " << last.Count(0, 0, 64)
                       << " navy pixels";
    return 0;
  }

  // Gives the keyboard to the window named `name` (with no window manager,
  // nobody else does), trying again while it is still being set up.
  bool Focus(const std::string& name) {
    const auto until = SteadyClock::now() + 2s;
    while (SteadyClock::now() < until) {
      const unsigned long window = find_window(fX->display(), name);
      if (window != 0 && xdotool(fX->Name(), {"windowfocus", "--sync", window_id_text(window)}) == 0) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }

  std::unique_ptr<Xvfb> fX;
  TempDir fConfig;
};

}  // namespace umbra::test
