// What real compositors will not do on demand, through the tests' own
// (tests/wayland/fake/): a protocol error, a missing global, an output
// unplugged during a full-screen run.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "live_fixture.h"
#include "wayland_modules.h"

namespace umbra::test {
namespace {

class FakeCompositor {
 public:
  // With these options (see wayland_fake_compositor.cpp); Started() once
  // it listens.
  explicit FakeCompositor(const std::vector<std::string>& options) {
    std::vector<std::string> args = {UMBRA_WAYLAND_FAKE, fRuntime.path().string(), "fake-0"};
    args.insert(args.end(), options.begin(), options.end());
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0) return;
    if (::pipe2(out, O_CLOEXEC) != 0) return;
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    fPid = ::fork();
    if (fPid == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    fIn = in[1];
    fOut = out[0];
    fStarted = ReadLine(5s) == "ready";
  }
  ~FakeCompositor() {
    if (fIn >= 0) ::close(fIn);  // it ends when its input closes
    if (fOut >= 0) ::close(fOut);
    if (fPid > 0) ::waitpid(fPid, nullptr, 0);
  }
  FakeCompositor(const FakeCompositor&) = delete;
  FakeCompositor& operator=(const FakeCompositor&) = delete;

  bool Started() const { return fStarted; }
  std::map<std::string, std::string> Env() const {
    return {{"WAYLAND_DISPLAY", (fRuntime / "fake-0").string()},
            {"XDG_RUNTIME_DIR", fRuntime.path().string()},
            {"DISPLAY", ""},
            {"UMBRA_CONFIG_DIR", (fRuntime / "config").string()}};
  }
  // Unplugs the output; true once it has gone. `closeSurfaces`: its layer
  // surfaces are told first, as compositors do.
  bool Remove(const std::string& output, bool closeSurfaces = true) {
    const std::string line = (closeSurfaces ? "remove " : "vanish ") + output + "\n";
    return ::write(fIn, line.data(), line.size()) == static_cast<ssize_t>(line.size()) &&
           ReadLine(2s) == "removed " + output;
  }

 private:
  std::string ReadLine(std::chrono::milliseconds timeout) {
    std::string line;
    pollfd p{fOut, POLLIN, 0};
    char c;
    while (::poll(&p, 1, static_cast<int>(timeout.count())) > 0 && ::read(fOut, &c, 1) == 1 && c != '\n') line += c;
    return line;
  }

  TempDir fRuntime;
  pid_t fPid = -1;
  int fIn = -1, fOut = -1;
  bool fStarted = false;
};

const std::vector<std::string> kProbe = {"run", "Probe", "--fullscreen", "--fade", "0"};

TEST(WaylandFaults, AnOutputUnpluggedEndsOnlyItsOwnModuleAndTheRunGoesOn) {
  for (const bool closed : {true, false}) {
    SCOPED_TRACE(closed ? "its surfaces closed first" : "its surfaces told nothing");
    FakeCompositor fake({"--output", "LEFT:640x480+0+0", "--output", "RIGHT:640x480+640+0"});
    ASSERT_TRUE(fake.Started());
    UmbraProcess run(kProbe, fake.Env());
    std::vector<OutputModule> before;
    ASSERT_TRUE(wait_for_modules(run.Pid(), one_on_each({"LEFT", "RIGHT"}), 5s, &before)) << run.Err();
    ASSERT_TRUE(fake.Remove("RIGHT", closed));
    std::vector<OutputModule> after;
    EXPECT_TRUE(wait_for_modules(run.Pid(), one_on_each({"LEFT"}), 3s, &after)) << after.size() << " module processes";
    const auto until = SteadyClock::now() + 3s;
    while (running(before[1].pid) && SteadyClock::now() < until) std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(running(before[1].pid)) << "the unplugged output's module goes on";
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after[0].pid, before[0].pid) << "the other output's module started anew";
    EXPECT_FALSE(run.Wait(300ms)) << "the run ended with the output";
    run.Signal(SIGTERM);
    const std::optional<Outcome> ended = run.Wait(3s);
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->status, 143) << ended->err;
    // Nothing said but that there is no desktop picture.
    for (const std::string& line : ended->ErrLines())
      EXPECT_NE(line.find("offers no screencopy"), std::string::npos) << line;
  }
}

// The run's module for an output that went before the module's process
// made its surface: it waits to be stopped, as the run retires it with its
// output, and says nothing (nor ends the run, as a module's end does).
TEST(WaylandFaults, AModuleWhoseOutputWentBeforeItsSurfaceWaitsToBeStopped) {
  FakeCompositor fake({"--output", "LEFT:640x480+0+0"});
  ASSERT_TRUE(fake.Started());
  // As a full-screen run starts it, with the built-in picture (an empty
  // piece); it is stopped by timeout's SIGTERM after a second.
  const Outcome stopped = run_program({"/usr/bin/timeout", "1", "/usr/bin/env", "UMBRA_SCREEN_PIECE=", UMBRA_BIN, "run",
                                       test_plugin("Probe").string(), "--output", "RIGHT", "--fade", "0"},
                                      fake.Env());
  EXPECT_EQ(stopped.status, 124) << "it did not wait to be stopped";
  EXPECT_EQ(stopped.err, "");
  // Run by hand, the same is a mistake said in one line.
  const Outcome byHand = run_umbra({"run", "Probe", "--output", "RIGHT"}, fake.Env());
  EXPECT_EQ(byHand.status, 1);
  EXPECT_EQ(byHand.err, "umbra: no Wayland output named RIGHT\n");
}

TEST(WaylandFaults, AProtocolErrorIsOneLineNamingTheInterface) {
  struct Case {
    const char* what;
    std::string errorOn;
    std::vector<std::string> args;
    std::string line;
  };
  const Case cases[] = {
      {"umbra monitors", "wl_output.bind:3", {"monitors"},
       "umbra: the Wayland compositor reported a protocol error on wl_output (code 3)"},
      {"the full-screen run itself", "wl_output.bind:3", kProbe,
       "umbra: the Wayland compositor reported a protocol error on wl_output (code 3)"},
      // A fault of the module process's connection alone: nobody else sees it.
      {"an output's module process", "zwlr_layer_shell_v1.get_layer_surface:2", kProbe,
       "umbra: the Wayland compositor reported a protocol error on zwlr_layer_shell_v1 (code 2)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeCompositor fake({"--output", "ONE:640x480+0+0", "--error-on", c.errorOn});
    ASSERT_TRUE(fake.Started());
    UmbraProcess run(c.args, fake.Env());
    const std::optional<Outcome> ended = run.Wait(5s);
    ASSERT_TRUE(ended) << "it went on after the protocol error";
    EXPECT_EQ(ended->status, 1);
    const std::vector<std::string> lines = ended->ErrLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), c.line), 1) << ended->err;
    // Besides, a full-screen run says once that there is no desktop picture.
    for (const std::string& line : lines) {
      if (line == c.line) continue;
      EXPECT_NE(line.find("offers no screencopy"), std::string::npos) << line;
    }
  }
}

TEST(WaylandFaults, AMissingGlobalIsNamedOnceBeforeAnyModuleStarts) {
  for (const std::string global : {"wl_shm", "wl_compositor"}) {
    SCOPED_TRACE(global);
    FakeCompositor fake({"--output", "LEFT:640x480+0+0", "--output", "RIGHT:640x480+640+0", "--without", global});
    ASSERT_TRUE(fake.Started());
    const Outcome refused = run_umbra(kProbe, fake.Env());
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "umbra: a full-screen run needs the Wayland compositor's " + global +
                               ", which it does not offer\n");
  }
}

}  // namespace
}  // namespace umbra::test
