// `umbra run --window-id`: drawing into a window another program made.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ProbeLines.h"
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

// Each new size is a new picture in new shared memory: the whole window
// shows the module's navy, nothing of the old size's picture or memory.
TEST_F(LiveEmbed, FollowsTheWindowsSize) {
  const unsigned long window = create_window(fX->display(), 120, 90);
  UmbraProcess umbra(with({"run", "Probe", "--window-id", window_id_text(window)}, kPaint), Env());
  ASSERT_TRUE(WaitForPicture(window, 2s, [](const WindowPicture& p) { return mostly_navy(p, 120, 90); }));
  const std::pair<int, int> sizes[] = {{200, 90}, {64, 150}, {240, 160}};
  for (const auto& [w, h] : sizes) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    ASSERT_EQ(xdotool(fX->Name(), {"windowsize", "--sync", window_id_text(window), std::to_string(w), std::to_string(h)}), 0);
    WindowPicture picture;
    EXPECT_TRUE(WaitForPicture(window, 2s, [&](const WindowPicture& p) { return mostly_navy(p, w, h); }, &picture))
        << "navy " << picture.Count(0, 0, 64) << " of " << w * h;
  }
  umbra.Signal(SIGTERM);
  const auto outcome = umbra.Wait(2s);
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->status, 0) << outcome->err;
  EXPECT_EQ(outcome->err, "");
}

TEST_F(LiveEmbed, AWindowIdOfNoWindowIsAClearError) {
  // Env() names the running Xvfb, so the failure comes from the id and not from a lack of display.
  const Outcome r = run_umbra({"run", "Probe", "--window-id", "0x7ffff0"}, Env());
  EXPECT_EQ(r.status, 1);
  ASSERT_EQ(r.ErrLines().size(), 1u) << r.err;
  EXPECT_NE(r.err.find("no window with id 0x7ffff0"), std::string::npos) << r.err;
}

// Pictures drawn where the server reads them, one after another: each
// shows every row drawn before it, none lost between them.
TEST_F(LiveEmbed, EveryPictureKeepsWhatTheOnesBeforeItShowed) {
  const unsigned long window = create_window(fX->display(), 320, 400);
  UmbraProcess umbra(with({"run", "Probe", "--window-id", window_id_text(window)}, kPaint), Env());
  ProbeRows rows;
  int looks = 0;
  const auto until = SteadyClock::now() + 4s;
  while (SteadyClock::now() < until && rows.drawn < 60) {
    const WindowPicture p = capture_window(fX->display(), window);
    if (!p.ok) continue;
    rows = probe_rows(p.width, p.height, [&](int x, int y, uint8_t* c) {
      std::copy_n(&p.rgb[(static_cast<size_t>(y) * p.width + x) * 3], 3, c);
    });
    ++looks;
    ASSERT_EQ(rows.missing, 0) << "look " << looks << ": of " << rows.drawn << " rows drawn";
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_GE(rows.drawn, 60) << "the module hardly drew";
  umbra.Signal(SIGTERM);
  ASSERT_TRUE(umbra.Wait(2s));
}

// The picture reaches the window in its right colours whatever the display
// keeps: the canvas's own order drawn in shared memory, 16-bit pixels
// (packed afresh into shared memory, or into bands put over the
// connection), and a server without shared memory (bands again). Probe fills its view with navy; red and blue swapped or a
// channel misplaced shows as another colour.
TEST(LiveEmbedDisplays, RightColoursOnEachKindOfDisplay) {
  if (!Xvfb::Installed()) GTEST_SKIP() << "Xvfb is not installed";
  struct Kind {
    const char* name;
    int depth;
    std::vector<std::string> more;
    const char* said;  // the one line on why pictures are converted; none when drawn in place
  };
  const Kind kinds[] = {
      {"24-bit", 24, {}, nullptr},
      {"16-bit", 16, {}, "umbra: Probe on monitor screen: the display keeps 16-bit pixels; each picture is converted on its way to "
                         "the window"},
      {"16-bit without MIT-SHM", 16, {"-extension", "MIT-SHM"},
       "umbra: Probe on monitor screen: the display keeps 16-bit pixels; each picture is converted on its way to "
       "the window"},
      {"24-bit without MIT-SHM", 24, {"-extension", "MIT-SHM"},
       "umbra: Probe on monitor screen: the X server shares no memory with this program (MIT-SHM); each picture is converted on its "
       "way to the window"},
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
    EXPECT_EQ(outcome->err, kind.said ? std::string(kind.said) + "\n" : std::string());
  }
}

// The shared memory of a process, as the kernel lists it: how many
// segments it made are still there, and how many of those are not yet
// marked to go once nobody has them attached.
struct Segments {
  int left = 0;
  int kept = 0;
};
Segments segments_of(pid_t pid) {
  Segments s;
  std::ifstream in("/proc/sysvipc/shm");
  std::string line;
  std::getline(in, line);  // the heading
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    long key = 0, id = 0, size = 0, creator = 0;
    unsigned perms = 0;
    fields >> key >> id >> std::oct >> perms >> std::dec >> size >> creator;
    if (creator != pid) continue;
    ++s.left;
    if (!(perms & 01000)) ++s.kept;  // SHM_DEST
  }
  return s;
}

// The picture's memory is shared with the server only as long as both have
// it: marked to go from the start, nothing of it is left when the program
// is killed outright.
TEST_F(LiveEmbed, NoSharedMemoryOutlivesAKilledRun) {
  if (!std::ifstream("/proc/sysvipc/shm")) GTEST_SKIP() << "no /proc/sysvipc/shm to look at";
  const unsigned long window = create_window(fX->display(), 160, 120);
  UmbraProcess umbra(with({"run", "Probe", "--window-id", window_id_text(window)}, kPaint), Env());
  ASSERT_TRUE(WaitForPicture(window, 2s, [](const WindowPicture& p) { return mostly_navy(p, 160, 120); }));
  const Segments running = segments_of(umbra.Pid());
  EXPECT_GE(running.left, 1) << "the picture is not in shared memory";
  EXPECT_EQ(running.kept, 0) << "a segment not marked to go";
  const pid_t pid = umbra.Pid();
  umbra.Signal(SIGKILL);
  ASSERT_TRUE(umbra.Wait(2s));
  // The server lets go of it as it sees the connection end.
  const auto until = SteadyClock::now() + 2s;
  while (segments_of(pid).left > 0 && SteadyClock::now() < until) std::this_thread::sleep_for(20ms);
  EXPECT_EQ(segments_of(pid).left, 0);
}

// The X server gone in the middle of a run, while pictures go out every few
// milliseconds: one line, status 1, and (in the sanitised build) nothing
// leaked. In a full-screen run the module's process stays quiet and the
// run says it once.
TEST(LiveEmbedDisplays, TheServerLostMidRunIsOneLineAndStatusOne) {
  if (!Xvfb::Installed()) GTEST_SKIP() << "Xvfb is not installed";
  struct Case {
    const char* name;
    bool fullscreen;
    int width, height;  // of the window shown
  };
  for (const Case c : {Case{"a window's", false, 200, 150}, Case{"full screen", true, 320, 240}}) {
    SCOPED_TRACE(c.name);
    Xvfb x("320x240");
    ASSERT_TRUE(x.Started()) << "Xvfb did not start";
    TempDir config;
    const std::map<std::string, std::string> env = {{"DISPLAY", x.Name()}, {"UMBRA_CONFIG_DIR", config.path().string()}};
    std::unique_ptr<UmbraProcess> umbra;
    unsigned long window = 0;
    if (c.fullscreen) {
      umbra = std::make_unique<UmbraProcess>(with({"run", "Probe", "--fullscreen", "--set", "delay=2000"}, kPaint), env);
      window = wait_for_window(x.display(), "Probe", 3000ms);
    } else {
      window = create_window(x.display(), c.width, c.height);
      umbra = std::make_unique<UmbraProcess>(
          with({"run", "Probe", "--window-id", window_id_text(window), "--set", "delay=2000"}, kPaint), env);
    }
    ASSERT_NE(window, 0u);
    // The module's picture (navy, soon under its lines of colour) over the
    // white window or the desktop's black.
    const auto shown = [&](const WindowPicture& p) {
      const int64_t all = int64_t{c.width} * c.height;
      return p.ok && p.width == c.width && p.Count(255, 255, 255) < all / 10 && p.Count(0, 0, 0) < all / 10;
    };
    const auto until = SteadyClock::now() + 3s;
    WindowPicture picture;
    do {
      picture = capture_window(x.display(), window);
      if (shown(picture)) break;
      std::this_thread::sleep_for(30ms);
    } while (SteadyClock::now() < until);
    ASSERT_TRUE(shown(picture)) << "no module on screen: " << umbra->Err();
    x.Kill();
    const auto outcome = umbra->Wait(3s);
    ASSERT_TRUE(outcome) << "still running with its server gone";
    EXPECT_EQ(outcome->status, 1);
    EXPECT_EQ(outcome->err, "umbra: the X server went away\n");
  }
}

}  // namespace
}  // namespace umbra::test
