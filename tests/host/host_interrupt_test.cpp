// Writing commands that are stopped half way: a signal ends `render` and
// `trace --png` the clean way (no temporary, no partial frame folder, the
// status a shell gives a program the signal ended), a reader that goes away
// ends `trace` with a write error instead of SIGPIPE, and a full disk is one
// line naming the file.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "host_process.h"
#include "live_x11.h"
#include "output/ProgramPipe.h"

namespace fs = std::filesystem;

namespace umbra::test {
namespace {

using namespace std::chrono_literals;

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

// Names in `folder`, hidden ones too, and those in its hidden folders.
std::vector<std::string> everything_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    names.push_back(fs::relative(entry.path(), folder).string());
  std::sort(names.begin(), names.end());
  return names;
}

// A render long enough to be interrupted: ten million frames at 100 a
// second, with a hundred Draws in each.
std::vector<std::string> long_render(const fs::path& out) {
  return {"render", "Probe", "--size", "64x48", "--fps", "100", "--frames", "10000000", "--set", "delay=100",
          "-o", out.string()};
}

struct SignalCase {
  const char* what;
  std::string output;  // in the test's folder
  int signal;
  int status;
};

TEST(Interrupt, ASignalLeavesNoTemporaryAndNoPartialFolder) {
  const std::vector<SignalCase> cases = {
      {"last frame", "last.png", SIGINT, 130},
      {"animation", "clip.webp", SIGTERM, 143},
      {"frame folder", "frames/", SIGHUP, 129},
      {"frame folder made on the way", "new/deeper/frames", SIGTERM, 143},
  };
  for (const SignalCase& c : cases) {
    TempDir out, store;
    UmbraProcess umbra(long_render(out / c.output), {{"UMBRA_CONFIG_DIR", store.path().string()}});
    // Under way: its temporary file or hidden folder is there.
    ASSERT_TRUE(wait_until([&] { return !everything_in(out.path()).empty(); }, 20s)) << c.what;
    std::this_thread::sleep_for(300ms);
    umbra.Signal(c.signal);
    const std::optional<Outcome> r = umbra.Wait(20s);
    ASSERT_TRUE(r) << c.what << ": still running after the signal";
    EXPECT_EQ(r->status, c.status) << c.what << ": " << r->err;
    EXPECT_EQ(r->ErrLines(), std::vector<std::string>{"umbra: interrupted by SIG" + std::string(sigabbrev_np(c.signal))})
        << c.what;
    EXPECT_EQ(everything_in(out.path()), std::vector<std::string>{}) << c.what;
  }
}

// An interrupted render into a folder of earlier frames leaves them as they
// were: the new frames replace them only once all are written.
TEST(Interrupt, EarlierFramesStayUntilTheRenderIsDone) {
  TempDir out, store;
  const std::map<std::string, std::string> env = {{"UMBRA_CONFIG_DIR", store.path().string()}};
  const fs::path frames = out / "frames";
  ASSERT_EQ(run_umbra({"render", "Probe", "--size", "8x6", "--frames", "3", "-o", frames.string()}, env).status, 0);
  const std::vector<std::string> before = everything_in(out.path());
  UmbraProcess umbra(long_render(frames), env);
  ASSERT_TRUE(wait_until([&] { return everything_in(out.path()).size() > before.size() + 1; }, 20s));
  umbra.Signal(SIGINT);
  const std::optional<Outcome> r = umbra.Wait(20s);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 130) << r->err;
  EXPECT_EQ(everything_in(out.path()), before);
}

// `umbra trace … --png FILE | head`: the reader goes, the trace ends with a
// write error (not SIGPIPE), and the picture's temporary goes too.
TEST(Interrupt, AClosedStandardOutputEndsTraceWithAnError) {
  TempDir out, store;
  const Outcome r = run_program({UMBRA_BIN, "trace", "Probe", "--frames", "10000000", "--png", (out / "t.png").string()},
                                {{"UMBRA_CONFIG_DIR", store.path().string()}}, {}, true);
  EXPECT_EQ(r.status, 1) << r.err;
  ASSERT_EQ(r.ErrLines().size(), 1u) << r.err;
  EXPECT_EQ(r.ErrLines()[0], "umbra: cannot write the trace to standard output: Broken pipe");
  EXPECT_EQ(everything_in(out.path()), std::vector<std::string>{});
}

// Runs `umbra ARGS` with a file system of `kib` KiB mounted on `folder`, in
// a mount namespace of its own; what it printed is followed on standard
// output by what the folder holds then. Nothing (status -1) where this
// machine cannot make such a namespace.
Outcome on_small_disk(const fs::path& folder, int kib, const std::vector<std::string>& args) {
  const fs::path unshare = find_program("unshare");
  if (unshare.empty() || run_program({unshare.string(), "-rm", "true"}).status != 0) return {};
  std::vector<std::string> argv = {unshare.string(), "-rm", "/bin/sh", "-c",
                                   "mount -t tmpfs -o size=" + std::to_string(kib) +
                                       "k umbra-test \"$1\" || exit 99; d=$1; shift; \"$@\"; s=$?; "
                                       "ls -A \"$d\" | sed 's/^/held: /'; exit $s",
                                   "sh", folder.string(), UMBRA_BIN};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_program(argv);
}

TEST(Interrupt, AFullDiskIsOneLineNamingTheFile) {
  const struct {
    const char* output;
    std::vector<std::string> args;
  } cases[] = {
      // One picture larger than the disk.
      {"big.png", {"--size", "4000x4000", "--frames", "1"}},
      {"clip.webp", {"--size", "320x240", "--frames", "400"}},
      {"frames", {"--size", "320x240", "--frames", "400"}},
      // ffmpeg says it in its own words, after the file's name.
      {"clip.mp4", {"--size", "320x240", "--frames", "400"}},
  };
  for (const auto& c : cases) {
    if (fs::path(c.output).extension() == ".mp4" && find_program("ffmpeg").empty()) continue;
    TempDir dir;
    const fs::path disk = dir / "disk";
    fs::create_directory(disk);
    const fs::path out = disk / c.output;
    std::vector<std::string> args = {"render", "Probe", "-o", out.string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome r = on_small_disk(disk, 16, args);
    if (r.status == -1 || r.status == 99) GTEST_SKIP() << "no mount namespace here (unshare -rm)";
    EXPECT_EQ(r.status, 1) << c.output << ": " << r.err;
    ASSERT_EQ(r.ErrLines().size(), 1u) << c.output << ": " << r.err;
    const std::string line = r.ErrLines()[0];
    EXPECT_EQ(line.rfind("umbra: cannot write " + out.string(), 0), 0u) << line;
    EXPECT_NE(line.find(": No space left on device"), std::string::npos) << line;
    // The disk holds nothing afterwards.
    EXPECT_EQ(r.out, "") << c.output;
  }
}

}  // namespace
}  // namespace umbra::test
