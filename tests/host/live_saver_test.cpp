// `umbra saver` on a private Xvfb and a private session bus: it activates
// after the timeout, input ends it, inhibitions hold it off, its client
// commands, locking, and modules that crash or hang.
#include <gio/gio.h>
#include <signal.h>
#include <string.h>  // sigabbrev_np
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

#include "live_fixture.h"
#include "private_bus.h"
#include "settings/SaverSettings.h"

// Last: Xlib's macros (None, Status) would rename what the others declare.
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

namespace fs = std::filesystem;

namespace umbra::test {
namespace {

// The processes whose parent is `parent`.
std::vector<pid_t> children_of(pid_t parent) {
  std::vector<pid_t> found;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(entry.path() / "stat");
    std::string stat;
    std::getline(in, stat);
    // "pid (comm) state ppid ...": the name may hold spaces and brackets.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 2));
    char state = 0;
    pid_t ppid = 0;
    rest >> state >> ppid;
    if (ppid == parent) found.push_back(std::stoi(name));
  }
  return found;
}

// The processes named `name` (their comm; any for "") whose DISPLAY is
// `display`: a locker that forked away from the saver, or its helpers.
std::vector<pid_t> processes_named(const std::string& name, const std::string& display) {
  std::vector<pid_t> found;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string pid = entry.path().filename();
    if (pid.find_first_not_of("0123456789") != std::string::npos || std::stoi(pid) == ::getpid()) continue;
    std::string comm = read_file(entry.path() / "comm");
    while (!comm.empty() && comm.back() == '\n') comm.pop_back();
    if (!name.empty() && comm != name) continue;
    const std::string environ = read_file(entry.path() / "environ");
    if (environ.find(std::string("DISPLAY=") + display + '\0') != std::string::npos) found.push_back(std::stoi(pid));
  }
  return found;
}

// Lines of a file, read afresh.
std::vector<std::string> file_lines(const fs::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class LiveSaver : public LiveTest {
 protected:
  void SetUp() override {
    LiveTest::SetUp();
    // A skip in the base class only returns from the base SetUp(), so it has to be asked for here
    // before going on.
    if (IsSkipped()) return;
    fBus = std::make_unique<PrivateBus>();
    if (!fBus->Started()) GTEST_SKIP() << "dbus-daemon would not start";
  }

  // On the test's bus, or on another one.
  std::map<std::string, std::string> SaverEnv(const std::string& bus = "") const {
    return Env({{"DBUS_SESSION_BUS_ADDRESS", bus.empty() ? fBus->address() : bus},
                // No logind of the machine's holds the saver off.
                {"DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + (fConfig / "no-system-bus").string()},
                {"UMBRA_MODULE_PATH", std::string(UMBRA_TEST_PLUGIN_DIR) + ":" + UMBRA_TEST_PLUGIN_DIR + "/faulty"},
                {"WAYLAND_DISPLAY", ""}});
  }

  void Set(const std::vector<std::string>& changes) {
    std::string error;
    // A failed ASSERT leaves only this helper; the test itself runs on, marked as failed.
    ASSERT_TRUE(update_saver_settings(ConfigDir(), changes, &error)) << error;
  }

  Outcome Client(const std::string& option) { return run_umbra({"saver", option}, SaverEnv()); }

  // The service, once its bus name is there.
  std::unique_ptr<UmbraProcess> Start() {
    // Polls the service's output for "waiting" for up to five seconds. The process is returned
    // even after a failure, so callers can use the pointer without a null check.
    auto saver = std::make_unique<UmbraProcess>(std::vector<std::string>{"saver"}, SaverEnv());
    const auto until = SteadyClock::now() + 5s;
    while (SteadyClock::now() < until) {
      if (saver->Out().find("waiting") != std::string::npos) return saver;
      // This wait is also the pause between two looks, and it ends the loop early if the service
      // has exited.
      if (saver->Wait(50ms)) break;
    }
    ADD_FAILURE() << "the service did not start: " << saver->Out();
    return saver;
  }

  // The condition is tried before the clock, so it is checked at least once, and once more after
  // the last sleep.
  bool WaitFor(const std::function<bool()>& good, std::chrono::milliseconds timeout) {
    const auto until = SteadyClock::now() + timeout;
    while (!good()) {
      if (SteadyClock::now() >= until) return false;
      std::this_thread::sleep_for(30ms);
    }
    return true;
  }

  Outcome End(UmbraProcess& saver) {
    saver.Signal(SIGTERM);
    const std::optional<Outcome> outcome = saver.Wait(5s);
    EXPECT_TRUE(outcome) << "the service did not end on SIGTERM";
    return outcome ? *outcome : Outcome();
  }

  // The fake locker with these options, as a lock_command.
  static std::string FakeLocker(const std::string& options) { return std::string(UMBRA_FAKE_LOCKER) + " " + options; }

  // Pixels of the desktop's red in a strip across the screen.
  int64_t RedShown() {
    const WindowPicture strip = screen_region(fX->display(), 0, 300, 800, 1);
    return strip.Count(255, 0, 0, 8);
  }
  unsigned long RedDesktop() {
    const unsigned long red = create_window(fX->display(), 800, 600, 0xff0000);
    if (red != 0) move_window(fX->display(), red, 0, 0);
    return red;
  }

  // The pid in "locked (NAME, pid N)" of --status; 0 until it says so.
  pid_t LockedBy(const std::string& name) {
    const std::string out = Client("--status").out;
    const std::string lead = "locked (" + name + ", pid ";
    const size_t at = out.find(lead);
    return at == std::string::npos ? 0 : std::atoi(out.c_str() + at + lead.size());
  }

  // Ends the service (a locker goes on without it, holding its output),
  // then the locker and everything else on the test's display.
  Outcome EndWithLocker(UmbraProcess& saver) {
    saver.Signal(SIGTERM);
    EXPECT_TRUE(WaitFor(
        [&] {
          const std::string stat = read_file("/proc/" + std::to_string(saver.Pid()) + "/stat");
          const size_t close = stat.rfind(')');
          return close == std::string::npos || stat.compare(close + 2, 1, "Z") == 0;
        },
        5000ms))
        << "the service did not end on SIGTERM";
    // With what it started (xsecurelock's helpers, in groups of their own).
    for (pid_t pid : processes_named("", fX->Name())) ::kill(pid, SIGKILL);
    const std::optional<Outcome> outcome = saver.Wait(5s);
    return outcome ? *outcome : Outcome();
  }

  // Outlives the processes and clients that are locals of a test body, so the bus is still there
  // while they end.
  std::unique_ptr<PrivateBus> fBus;
};

// Whether a program is on PATH.
bool installed(const std::string& program) {
  gchar* found = g_find_program_in_path(program.c_str());
  g_free(found);
  return found != nullptr;
}

TEST_F(LiveSaver, ActivatesAfterTheTimeoutAndInputEndsItThenWaitsAgain) {
  Set({"timeout=1s", "modules=Probe", "fade=0s"});
  auto saver = Start();
  BusClient client(fBus->address());
  ASSERT_TRUE(client.ok());
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_NE(WaitForNavy("Probe", 800, 600), 0u) << saver->Out();
    EXPECT_TRUE(client.Active());
    // The modules' process and each monitor's go by `umbra run …` in ps.
    const std::vector<pid_t> runs = children_of(saver->Pid());
    ASSERT_EQ(runs.size(), 1u);
    for (pid_t p : {runs[0], children_of(runs[0]).at(0)}) {
      EXPECT_EQ(process_name(p), "umbra");
      EXPECT_EQ(process_command_line(p).rfind("umbra run ", 0), 0u) << process_command_line(p);
    }
    ASSERT_EQ(xdotool(fX->Name(), {"mousemove_relative", "--", "40", "30"}), 0);
    EXPECT_TRUE(WaitFor([&] { return find_window(fX->display(), "Probe") == 0; }, 1000ms)) << "still on screen";
    EXPECT_TRUE(WaitFor([&] { return !client.Active(); }, 1000ms));
  }
  const Outcome outcome = End(*saver);
  EXPECT_EQ(outcome.status, 143) << outcome.err;
  // A run never writes the store: what the module saved is not the user's choice.
  EXPECT_FALSE(fs::exists(ConfigDir() / "Probe.toml"));
}

TEST_F(LiveSaver, InhibitionHoldsItOffUntilTheClientLeaves) {
  Set({"timeout=1s", "modules=Probe", "fade=0s"});
  BusClient player(fBus->address());
  ASSERT_TRUE(player.ok());
  auto saver = Start();
  // This has to reach the service within the one second timeout, or the saver would come on first.
  const uint32_t cookie = player.Inhibit();
  ASSERT_NE(cookie, 0u);
  std::string error;
  // A cookie that was not handed out is refused by name; below, a single number in place of the
  // two strings is refused as invalid arguments.
  EXPECT_EQ(player.Call("UnInhibit", g_variant_new("(u)", cookie + 1000), &error), nullptr);
  EXPECT_EQ(error, "org.freedesktop.ScreenSaver.Error.UnknownCookie");
  EXPECT_EQ(player.Call("Inhibit", g_variant_new("(u)", 5u), &error), nullptr);
  EXPECT_EQ(error, "org.freedesktop.DBus.Error.InvalidArgs");
  // Another client cannot end this one's inhibition.
  BusClient other(fBus->address());
  EXPECT_EQ(other.Call("UnInhibit", g_variant_new("(u)", cookie), &error, "/ScreenSaver"), nullptr);
  // A client that asks too often is refused, and bounded.
  for (int i = 0; i < 64; ++i) other.Inhibit();
  // The 65th request on this connection meets the limit. The inhibition of `player` is on another
  // connection and must survive both this and the leaving of `other`.
  EXPECT_EQ(other.Call("Inhibit", g_variant_new("(ss)", "spam", ""), &error), nullptr);
  EXPECT_EQ(error, "org.freedesktop.ScreenSaver.Error.TooManyInhibitions");
  other.Leave();

  // Twice the timeout: without the inhibition the saver would be on by now.
  std::this_thread::sleep_for(2000ms);
  EXPECT_FALSE(player.Active()) << "active while inhibited";
  const Outcome status = Client("--status");
  EXPECT_NE(status.out.find("inhibited by player"), std::string::npos) << status.out;
  EXPECT_EQ(status.out.find("spam"), std::string::npos) << "a client that left still counts";

  player.Leave();
  ASSERT_NE(WaitForNavy("Probe", 800, 600), 0u) << "not active after the inhibiting client left";
  End(*saver);
}

TEST_F(LiveSaver, ClientCommandsActivateDeactivateCycleAndReport) {
  // With an hour's timeout only the commands and D-Bus calls below can activate the saver.
  Set({"timeout=1h", "modules=Probe,Quiet", "fade=0s"});
  const Outcome none = Client("--status");
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.ErrLines().size(), 1u) << none.err;
  auto saver = Start();
  BusClient client(fBus->address());

  Outcome status = Client("--status");
  EXPECT_EQ(status.status, 0) << status.err;
  EXPECT_EQ(status.OutLines().front(), "waiting");
  EXPECT_EQ(Client("--activate").status, 0);
  ASSERT_NE(WaitForNavy("Probe", 800, 600), 0u);
  status = Client("--status");
  EXPECT_EQ(status.OutLines().front().rfind("active for ", 0), 0u) << status.out;
  EXPECT_NE(status.out.find("Probe"), std::string::npos) << status.out;
  EXPECT_EQ(Client("--cycle").status, 0);
  ASSERT_NE(WaitForNavy("Quiet", 800, 600), 0u) << "no next module";
  EXPECT_TRUE(WaitFor([&] { return find_window(fX->display(), "Probe") == 0; }, 2000ms));
  EXPECT_EQ(Client("--deactivate").status, 0);
  EXPECT_TRUE(WaitFor([&] { return find_window(fX->display(), "Umbra") == 0; }, 2000ms));
  EXPECT_FALSE(client.Active());

  GVariant* reply = client.Call("SetActive", g_variant_new("(b)", TRUE));
  ASSERT_NE(reply, nullptr);
  g_variant_unref(reply);
  // Asked once without waiting: the state must have changed by the time SetActive is answered.
  EXPECT_TRUE(client.Active());
  // After Quiet, Probe is right whether the list starts over or goes on and wraps round, as it has
  // two entries.
  ASSERT_NE(WaitForNavy("Probe", 800, 600), 0u);
  EXPECT_EQ(Client("--exit").status, 0);
  const std::optional<Outcome> outcome = saver->Wait(5s);
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->status, 0) << outcome->err;
  // Also checked without waiting, because the service must have taken its modules down before it
  // exits.
  EXPECT_EQ(find_window(fX->display(), "Umbra"), 0u) << "a module outlived the service";
}

TEST_F(LiveSaver, BlankAfterLeavesBlackAndLockRunsTheLockCommandAnyTime) {
  const fs::path mark = fConfig / "locked";
  const fs::path script = fConfig / "lock.sh";
  {
    std::ofstream(script) << "#!/bin/sh\necho locked >> '" << mark.string() << "'\n";
  }
  fs::permissions(script, fs::perms::owner_all);
  Set({"timeout=1h", "modules=Probe", "blank_after=1s", "lock_command=" + script.string()});
  auto saver = Start();
  EXPECT_EQ(Client("--activate").status, 0);
  const unsigned long black = wait_for_window(fX->display(), "black screen", 3000ms);
  ASSERT_NE(black, 0u) << saver->Out();
  EXPECT_TRUE(WaitForPicture(black, 1000ms, [](const WindowPicture& p) {
    return p.width == 800 && p.height == 600 && p.Count(0, 0, 0) == 800 * 600;
  }));
  EXPECT_TRUE(WaitFor([&] { return find_window(fX->display(), "Probe") == 0; }, 2000ms));
  // Input ends the black screen too.
  ASSERT_EQ(xdotool(fX->Name(), {"mousemove_relative", "--", "40", "30"}), 0);
  EXPECT_TRUE(WaitFor([&] { return find_window(fX->display(), "black screen") == 0; }, 1000ms));
  // And --lock, any time.
  EXPECT_EQ(Client("--lock").status, 0);
  EXPECT_TRUE(WaitFor([&] { return file_lines(mark).size() == 1; }, 2000ms));
  End(*saver);
}

TEST_F(LiveSaver, InputBringsTheDesktopBackWithinASecondWhateverTheRunDoes) {
  // The run's own process stopped (its modules go on beating), or the whole
  // group of them: the saver hears the input itself and ends them.
  struct Case {
    const char* what;
    bool group;
    std::vector<std::string> input;
  };
  const Case cases[] = {
      {"key, run stopped", false, {"key", "a"}},
      {"click, run stopped", false, {"click", "1"}},
      {"move, all stopped", true, {"mousemove_relative", "--", "40", "30"}},
  };
  Set({"timeout=1h", "modules=Probe", "fade=0s"});
  auto saver = Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Client("--activate").status, 0);
    ASSERT_NE(WaitForNavy("Probe", 800, 600), 0u) << saver->Out();
    const std::vector<pid_t> runs = children_of(saver->Pid());
    ASSERT_EQ(runs.size(), 1u);
    ::kill(c.group ? -runs[0] : runs[0], SIGSTOP);
    std::this_thread::sleep_for(300ms);
    ASSERT_EQ(xdotool(fX->Name(), c.input), 0);
    const auto input = SteadyClock::now();
    EXPECT_TRUE(WaitFor([&] { return find_window(fX->display(), "Probe") == 0 && pointer_can_be_grabbed(fX->display()); },
                        1000ms))
        << "the desktop is not back a second after the input";
    EXPECT_LT(SteadyClock::now() - input, 1000ms);
    // Nothing of the run is left.
    EXPECT_TRUE(WaitFor([&] { return ::kill(runs[0], 0) != 0 || children_of(saver->Pid()).empty(); }, 3000ms));
    ::kill(-runs[0], SIGCONT);
    BusClient client(fBus->address());
    EXPECT_TRUE(WaitFor([&] { return !client.Active(); }, 1000ms));
  }
  EXPECT_EQ(End(*saver).status, 143);
}

TEST_F(LiveSaver, OnceALockerStartsTheCoverStaysUntilItUnlocks) {
  const unsigned long red = RedDesktop();
  ASSERT_NE(red, 0u);
  // The desktop's window has the keyboard focus: no key typed while the
  // locker starts may reach it.
  focus_window(fX->display(), red);
  const fs::path mark = fConfig / "started", unlock = fConfig / "unlock";
  // Its window comes a second and a half after it starts.
  Set({"timeout=1h", "modules=Probe", "fade=0s", "lock_after=1s",
       "lock_command=" + FakeLocker("--show-after 1500 --grab --mark " + mark.string() + " --until " + unlock.string())});
  auto saver = Start();
  BusClient client(fBus->address());
  EXPECT_EQ(Client("--activate").status, 0);
  ASSERT_TRUE(WaitFor([&] { return !file_lines(mark).empty(); }, 4000ms)) << saver->Out();
  std::this_thread::sleep_for(30ms);
  ASSERT_EQ(xdotool(fX->Name(), {"mousemove_relative", "--", "40", "30"}), 0);
  ASSERT_EQ(xdotool(fX->Name(), {"key", "a"}), 0);
  // Until the locker's green covers the screen, never the desktop's red.
  int64_t mostRed = 0;
  bool green = false;
  const auto until = SteadyClock::now() + 4s;
  while (SteadyClock::now() < until && !green) {
    mostRed = std::max(mostRed, RedShown());
    green = screen_region(fX->display(), 0, 300, 800, 1).Count(0, 255, 0, 8) == 800;
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_EQ(mostRed, 0) << "the desktop showed while the locker started";
  EXPECT_TRUE(green) << "the locker never showed";
  EXPECT_FALSE(key_reached(fX->display(), red)) << "a key reached the desktop";
  // Locked: input is the locker's, the saver stays active under it.
  const pid_t locker = std::stoi(file_lines(mark).at(0).substr(8));
  EXPECT_TRUE(WaitFor([&] { return Client("--status").out.find("locked (fake_locker, pid " + std::to_string(locker) + ")") !=
                                   std::string::npos; },
                      2000ms))
      << Client("--status").out;
  ASSERT_EQ(xdotool(fX->Name(), {"key", "a"}), 0);
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(client.Active());
  EXPECT_EQ(find_window(fX->display(), "Probe"), 0u) << "the modules still run under the locker";
  // Unlocked (status 0): back to waiting, the idle time counted from then.
  std::ofstream(unlock.string()) << "";
  EXPECT_TRUE(WaitFor([&] { return !client.Active(); }, 2000ms));
  EXPECT_EQ(Client("--status").OutLines().front(), "waiting");
  EXPECT_EQ(RedShown(), 800);
  // The keyboard back where it was.
  EXPECT_EQ(focused_window(fX->display()), red);
  End(*saver);
}

TEST_F(LiveSaver, ALockerThatNeitherShowsNorEndsIsEndedAfterTenSeconds) {
  const fs::path mark = fConfig / "started", unlock = fConfig / "unlock";
  Set({"timeout=1h", "modules=Probe", "fade=0s",
       "lock_command=" + FakeLocker("--hidden --mark " + mark.string() + " --until " + unlock.string())});
  auto saver = Start();
  EXPECT_EQ(Client("--activate").status, 0);
  ASSERT_NE(WaitForNavy("Probe", 800, 600), 0u);
  EXPECT_EQ(Client("--lock").status, 0);
  ASSERT_TRUE(WaitFor([&] { return !file_lines(mark).empty(); }, 2000ms));
  const std::vector<std::string> started = file_lines(mark);
  ASSERT_EQ(started.size(), 1u);
  const pid_t locker = std::stoi(started[0].substr(8));
  // Input does not end the cover meanwhile.
  std::this_thread::sleep_for(500ms);
  ASSERT_EQ(xdotool(fX->Name(), {"key", "a"}), 0);
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(Client("--status").OutLines().front().rfind("active", 0), 0u);
  EXPECT_TRUE(WaitFor([&] { return ::kill(locker, 0) != 0; }, 11000ms)) << "the locker still runs";
  // Counted as failed: started again, the cover still up.
  EXPECT_TRUE(WaitFor([&] { return file_lines(mark).size() == 2; }, 2000ms));
  EXPECT_NE(Client("--status").out.find("locking (fake_locker, pid "), std::string::npos);
  std::ofstream(unlock.string()) << "";
  const Outcome outcome = End(*saver);
  EXPECT_NE(outcome.err.find("neither showed itself nor ended within 10 s; it was ended and counted as failed"),
            std::string::npos)
      << outcome.err;
}

TEST_F(LiveSaver, OneLockerAtATime) {
  const fs::path mark = fConfig / "started", unlock = fConfig / "unlock";
  Set({"timeout=1h", "modules=Probe", "fade=0s",
       "lock_command=" + FakeLocker("--mark " + mark.string() + " --until " + unlock.string())});
  auto saver = Start();
  BusClient client(fBus->address());
  ASSERT_TRUE(client.ok());
  for (int i = 0; i < 200; ++i) {
    GVariant* reply = client.Call("Lock", nullptr);
    ASSERT_NE(reply, nullptr);
    g_variant_unref(reply);
  }
  EXPECT_EQ(Client("--lock").status, 0);
  ASSERT_TRUE(WaitFor([&] { return !file_lines(mark).empty(); }, 2000ms));
  std::this_thread::sleep_for(1200ms);
  EXPECT_EQ(file_lines(mark).size(), 1u);
  // Once it has ended (unlocked), the next Lock starts one again.
  std::ofstream(unlock.string()) << "";
  std::this_thread::sleep_for(300ms);
  fs::remove(unlock);
  EXPECT_EQ(Client("--lock").status, 0);
  EXPECT_TRUE(WaitFor([&] { return file_lines(mark).size() == 2; }, 2000ms));
  std::ofstream(unlock.string()) << "";
  End(*saver);
}

TEST_F(LiveSaver, LockCommandIsLookedForWhenSetAndWhenTheServiceStarts) {
  const Outcome set = run_umbra({"saver", "--set", "lock_command=/nonexistent/locker"}, SaverEnv());
  EXPECT_EQ(set.status, 2);
  ASSERT_FALSE(set.ErrLines().empty());
  EXPECT_EQ(set.ErrLines().front(), "umbra: bad lock_command \"/nonexistent/locker\": no program /nonexistent/locker");
  EXPECT_FALSE(fs::exists(ConfigDir() / "saver.toml")) << "stored all the same";
  EXPECT_EQ(run_umbra({"saver", "--set", "lock_command=" + FakeLocker("--grab")}, SaverEnv()).status, 0);

  // Found where it was set, not where the service runs.
  Set({"timeout=1h", "lock_command=umbra-test-locker-nowhere --now"});
  auto saver = Start();
  const Outcome outcome = End(*saver);
  ASSERT_EQ(outcome.ErrLines().size(), 1u) << outcome.err;
  EXPECT_EQ(outcome.ErrLines()[0],
            "umbra: saver setting lock_command \"umbra-test-locker-nowhere --now\": no program named "
            "umbra-test-locker-nowhere on PATH; the screen will not be locked");
}

TEST_F(LiveSaver, I3lockTakesTheScreenFromTheModulesWithNoDesktopBetween) {
  if (!installed("i3lock")) GTEST_SKIP() << "i3lock is not installed";
  const unsigned long red = RedDesktop();
  ASSERT_NE(red, 0u);
  Set({"timeout=1h", "modules=Probe", "fade=0s", "lock_after=1s", "lock_command=i3lock -n -c 00ff00"});
  auto saver = Start();
  BusClient client(fBus->address());
  EXPECT_EQ(Client("--activate").status, 0);
  ASSERT_NE(WaitForNavy("Probe", 800, 600), 0u);
  // A picture every 20 ms through the hand-over: modules, then the locker's
  // green, never the desktop's red.
  int64_t mostRed = 0;
  bool green = false;
  const auto until = SteadyClock::now() + 4s;
  while (SteadyClock::now() < until && !green) {
    mostRed = std::max(mostRed, RedShown());
    // Above i3lock's ring, which comes with a key.
    green = screen_region(fX->display(), 0, 40, 800, 1).Count(0, 255, 0, 8) == 800;
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_EQ(mostRed, 0) << "the desktop showed between the modules and the locker";
  ASSERT_TRUE(green) << "i3lock does not cover the screen: " << saver->Out();
  pid_t locker = 0;
  EXPECT_TRUE(WaitFor([&] { return (locker = LockedBy("i3lock")) != 0; }, 2000ms)) << Client("--status").out;
  EXPECT_EQ(read_file("/proc/" + std::to_string(locker) + "/comm"), "i3lock\n");
  // A key is the locker's: nothing ends, the saver is active under it.
  ASSERT_EQ(xdotool(fX->Name(), {"key", "a"}), 0);
  ASSERT_EQ(xdotool(fX->Name(), {"mousemove_relative", "--", "40", "30"}), 0);
  std::this_thread::sleep_for(500ms);
  EXPECT_TRUE(client.Active());
  EXPECT_EQ(LockedBy("i3lock"), locker);
  EXPECT_EQ(RedShown(), 0);
  EndWithLocker(*saver);
}

TEST_F(LiveSaver, EveryWayOfLockingHandsTheScreenToTheLocker) {
  struct Case {
    const char* what;
    const char* locker;
    bool showing;  // the modules on screen first
    bool overBus;  // the freedesktop Lock call, else --lock
  };
  const Case cases[] = {
      {"--lock while showing, i3lock", "i3lock", true, false},
      {"--lock while waiting, i3lock", "i3lock", false, false},
      {"Lock over D-Bus while showing, i3lock", "i3lock", true, true},
      {"--lock while showing, xsecurelock", "xsecurelock", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!installed(c.locker)) {
      std::printf("skipped: %s is not installed\n", c.locker);
      continue;
    }
    Set({"timeout=1h", "modules=Probe", "fade=0s",
         std::string("lock_command=") + (std::string(c.locker) == "i3lock" ? "i3lock -n -c 00ff00" : c.locker)});
    auto saver = Start();
    BusClient client(fBus->address());
    if (c.showing) {
      EXPECT_EQ(Client("--activate").status, 0);
      ASSERT_NE(WaitForNavy("Probe", 800, 600), 0u);
    }
    if (c.overBus) {
      GVariant* reply = client.Call("Lock", nullptr);
      ASSERT_NE(reply, nullptr);
      g_variant_unref(reply);
    } else {
      EXPECT_EQ(Client("--lock").status, 0);
    }
    pid_t locker = 0;
    EXPECT_TRUE(WaitFor([&] { return (locker = LockedBy(c.locker)) != 0; }, 3000ms))
        << Client("--status").out << saver->Out();
    EXPECT_TRUE(client.Active());
    // The locker holds them; the saver and the run hold nothing.
    EXPECT_FALSE(pointer_can_be_grabbed(fX->display()));
    EXPECT_EQ(find_window(fX->display(), "Probe"), 0u);
    ASSERT_EQ(xdotool(fX->Name(), {"key", "a"}), 0);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(LockedBy(c.locker), locker) << "a key ended the lock";
    const Outcome outcome = EndWithLocker(*saver);
    // The lockers' own words, which reach the service's log.
    for (const char* word : {"may not be locked", "failed", "Failed", "Cannot grab", "did not let go"})
      EXPECT_EQ(outcome.err.find(word), std::string::npos) << outcome.err;
  }
}

TEST_F(LiveSaver, AFailingLockerIsStartedAgainThenTheCoverSaysTheScreenIsNotLocked) {
  const fs::path mark = fConfig / "started";
  Set({"timeout=1h", "modules=Probe", "fade=0s", "lock_command=" + FakeLocker("--status 1 --mark " + mark.string())});
  auto saver = Start();
  BusClient client(fBus->address());
  EXPECT_EQ(Client("--activate").status, 0);
  ASSERT_NE(WaitForNavy("Probe", 800, 600), 0u);
  EXPECT_EQ(Client("--lock").status, 0);
  // Three starts, then the words on the black cover.
  const unsigned long cover = wait_for_window(fX->display(), "black screen", 3000ms);
  ASSERT_NE(cover, 0u);
  EXPECT_TRUE(WaitForPicture(cover, 3000ms, [](const WindowPicture& p) { return p.Count(255, 255, 255, 8) > 100; }))
      << "no message on the screen";
  EXPECT_EQ(file_lines(mark).size(), 3u);
  EXPECT_TRUE(client.Active());
  // Input ends it now: nothing locks the screen.
  ASSERT_EQ(xdotool(fX->Name(), {"mousemove_relative", "--", "40", "30"}), 0);
  EXPECT_TRUE(WaitFor([&] { return !client.Active(); }, 2000ms));
  EXPECT_EQ(find_window(fX->display(), "black screen"), 0u);
  const Outcome outcome = End(*saver);
  int said = 0;
  for (const std::string& line : outcome.ErrLines())
    if (line == "umbra: the locker failed three times: the screen is not locked") ++said;
  EXPECT_EQ(said, 1) << outcome.err;
  EXPECT_EQ(outcome.err.find("may not be locked"), std::string::npos) << outcome.err;
}

TEST_F(LiveSaver, ALockerThatForksIsToldToStopForkingAndStillTakenForTheLock) {
  if (!installed("i3lock")) GTEST_SKIP() << "i3lock is not installed";
  Set({"timeout=1h", "modules=Probe", "fade=0s", "lock_command=i3lock -c 00ff00"});
  auto saver = Start();
  BusClient client(fBus->address());
  EXPECT_EQ(Client("--activate").status, 0);
  ASSERT_NE(WaitForNavy("Probe", 800, 600), 0u);
  EXPECT_EQ(Client("--lock").status, 0);
  EXPECT_TRUE(WaitFor([&] { return Client("--status").out.find("locked (i3lock)") != std::string::npos; }, 3000ms))
      << Client("--status").out;
  EXPECT_TRUE(client.Active());
  // Its window goes (it was unlocked): back to waiting.
  for (pid_t pid : processes_named("i3lock", fX->Name())) ::kill(pid, SIGKILL);
  EXPECT_TRUE(WaitFor([&] { return !client.Active(); }, 2000ms));
  const Outcome outcome = End(*saver);
  EXPECT_NE(outcome.err.find("umbra: the locker returned at once; if it forks, tell it not to\n"), std::string::npos)
      << outcome.err;
}

// How many pixels of a strip across the middle of the screen are a mix of
// the desktop's red and the module's navy, neither the one nor the other.
int64_t mixed_pixels(_XDisplay* display) {
  const WindowPicture strip = screen_region(display, 300, 300, 200, 1);
  int64_t n = 0;
  for (size_t i = 0; i + 2 < strip.rgb.size(); i += 3) {
    const int r = strip.rgb[i], g = strip.rgb[i + 1], b = strip.rgb[i + 2];
    // Halfway from red (255, 0, 0) to navy (0, 0, 64) is about (127, 0, 32), which counts. Pure
    // red fails on r < 225 and pure navy on r > 30, so a mix counts from about 12 to 88 percent
    // navy.
    if (g < 20 && r > 30 && r < 225 && b > 5 && b < 60) ++n;
  }
  return n;
}

TEST_F(LiveSaver, TheFadeSettingFadesTheModulesInAtActivation) {
  // Red under the whole screen: what the modules fade in from.
  const unsigned long red = create_window(fX->display(), 800, 600, 0xff0000);
  ASSERT_NE(red, 0u);
  move_window(fX->display(), red, 0, 0);
  for (const char* fade : {"3s", "0s"}) {
    SCOPED_TRACE(fade);
    Set({"timeout=1h", "modules=Probe", std::string("fade=") + fade});
    auto saver = Start();
    EXPECT_EQ(Client("--activate").status, 0);
    int64_t most = 0;
    const auto until = SteadyClock::now() + 5s;
    while (SteadyClock::now() < until && find_window(fX->display(), "Probe") == 0) std::this_thread::sleep_for(5ms);
    // Over the fade's first second or two, or until the module shows alone.
    while (SteadyClock::now() < until) {
      most = std::max(most, mixed_pixels(fX->display()));
      const WindowPicture strip = screen_region(fX->display(), 300, 300, 200, 1);
      if (most >= 100 || strip.Count(0, 0, 64, 4) >= 150) break;
      std::this_thread::sleep_for(5ms);
    }
    if (std::string(fade) == "3s")
      EXPECT_GE(most, 100) << "no picture between the desktop and the module";
    else
      EXPECT_LT(most, 100) << "a fade with fade=0s";
    EXPECT_EQ(End(*saver).status, 143);
  }
}

TEST_F(LiveSaver, CrashingAndHangingModulesAreReplacedAndTheServiceGoesOn) {
  Set({"timeout=1h", "modules=Crash,Hang,Probe", "cycle=0s", "fade=0s"});
  auto saver = Start();
  EXPECT_EQ(Client("--activate").status, 0);
  // Crash dies at once; Hang draws red once and then never again.
  ASSERT_NE(wait_for_window(fX->display(), "Hang", 5000ms), 0u) << saver->Out();
  // Taken as hung after five seconds without a frame.
  ASSERT_NE(wait_for_window(fX->display(), "Probe", 8000ms), 0u) << "the hung module was not replaced";
  ASSERT_NE(WaitForNavy("Probe", 800, 600), 0u);
  const Outcome outcome = End(*saver);
  EXPECT_EQ(outcome.status, 143);
  int crashLines = 0, hangLines = 0;
  for (const std::string& line : outcome.ErrLines()) {
    // A signal, or status 1 where a sanitizer catches the fault first.
    if (line.rfind("umbra: Crash ended ", 0) == 0) ++crashLines;
    if (line.rfind("umbra: Hang showed no frame", 0) == 0) ++hangLines;
  }
  EXPECT_EQ(crashLines, 1) << outcome.err;
  EXPECT_EQ(hangLines, 1) << outcome.err;
}

TEST_F(LiveSaver, SecondInstanceRefusesAndTheServiceEndsWithTheXServer) {
  Set({"timeout=1h", "modules=Probe", "fade=0s"});
  auto saver = Start();
  // One saver a display, whatever bus a second one is on.
  PrivateBus otherBus;
  ASSERT_TRUE(otherBus.Started());
  for (const std::string& bus : {std::string(), otherBus.address()}) {
    SCOPED_TRACE(bus.empty() ? "the same session bus" : "another session bus");
    const Outcome second = run_umbra({"saver"}, SaverEnv(bus));
    EXPECT_EQ(second.status, 1);
    ASSERT_EQ(second.ErrLines().size(), 1u) << second.err;
    EXPECT_NE(second.err.find("already runs on the X display " + fX->Name()), std::string::npos) << second.err;
  }
  // The one that runs goes on alone: one module window when it activates.
  EXPECT_EQ(Client("--activate").status, 0);
  ASSERT_NE(WaitForNavy("Probe", 800, 600), 0u) << saver->Out();
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(umbra_windows(fX->display()).size(), 1u);
  EXPECT_EQ(Client("--deactivate").status, 0);
  // Its modules' process gone too, before the X server goes.
  const std::string children = "/proc/" + std::to_string(saver->Pid()) + "/task/" + std::to_string(saver->Pid()) +
                               "/children";
  EXPECT_TRUE(WaitFor([&] { return read_file(children).empty(); }, 5000ms)) << read_file(children);

  fX.reset();
  const std::optional<Outcome> outcome = saver->Wait(3s);
  ASSERT_TRUE(outcome) << "still running without its X server";
  EXPECT_TRUE(outcome->status == 0 || outcome->status == 1) << outcome->status;
  EXPECT_EQ(outcome->ErrLines().size(), 1u) << outcome->err;
}

TEST_F(LiveSaver, SignalsEndItWithTheirStatusAndTheUserUnitCountsThemAsSuccess) {
  // The unit as the build makes it, beside the program's folder.
  const std::string unit = read_file(fs::path(UMBRA_BIN).parent_path().parent_path() / "umbra-saver.service");
  ASSERT_FALSE(unit.empty());
  std::set<int> success;
  {
    std::istringstream lines(unit);
    std::string line;
    const std::string key = "SuccessExitStatus=";
    while (std::getline(lines, line)) {
      if (line.rfind(key, 0) != 0) continue;
      std::istringstream words(line.substr(key.size()));
      int status = 0;
      while (words >> status) success.insert(status);
    }
  }
  Set({"timeout=1h", "modules=Probe", "fade=0s"});
  for (const bool active : {false, true}) {
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
      SCOPED_TRACE(std::string(sigabbrev_np(signal)) + (active ? ", active" : ", waiting"));
      auto saver = Start();
      if (active) {
        ASSERT_EQ(Client("--activate").status, 0);
        ASSERT_NE(WaitForNavy("Probe", 800, 600), 0u);
      }
      saver->Signal(signal);
      const std::optional<Outcome> outcome = saver->Wait(5s);
      ASSERT_TRUE(outcome) << "still running";
      EXPECT_EQ(outcome->status, 128 + signal) << outcome->err;
      // A logout (SIGHUP) or a stop (SIGTERM) is no failure of the unit.
      if (signal != SIGINT) {
        EXPECT_EQ(success.count(128 + signal), 1u) << unit;
      }
      EXPECT_EQ(find_window(fX->display(), "Umbra"), 0u) << "a module outlived the service";
    }
  }
}

TEST_F(LiveSaver, TheBusGoingTakesItsInhibitionsAndTheServiceComesBackToANewOne) {
  const std::string address = "unix:path=" + (fConfig / "bus").string();
  PrivateBus bus(address);
  ASSERT_TRUE(bus.Started());
  Set({"timeout=2s", "modules=Probe", "fade=0s"});
  auto saver = std::make_unique<UmbraProcess>(std::vector<std::string>{"saver"}, SaverEnv(address));
  ASSERT_TRUE(WaitFor([&] { return saver->Out().find("waiting") != std::string::npos; }, 5000ms)) << saver->Err();
  {
    BusClient player(address);
    ASSERT_TRUE(player.ok());
    ASSERT_NE(player.Inhibit(), 0u);
    std::this_thread::sleep_for(2500ms);
    EXPECT_EQ(find_window(fX->display(), "Probe"), 0u) << "active while inhibited";
    // The player stays; its bus goes.
    bus.Stop();
    EXPECT_TRUE(WaitFor([&] { return saver->Err().find("session bus went away") != std::string::npos; }, 2000ms));
    // On the X server's idle time alone: the timeout after the bus went.
    EXPECT_NE(wait_for_window(fX->display(), "Probe", 4000ms), 0u) << saver->Err();
  }
  const std::vector<std::string> lines = Outcome{0, "", saver->Err()}.ErrLines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find("session bus") != std::string::npos; }),
            1)
      << saver->Err();
  ASSERT_EQ(xdotool(fX->Name(), {"mousemove_relative", "--", "40", "30"}), 0);
  EXPECT_TRUE(WaitFor([&] { return find_window(fX->display(), "Probe") == 0; }, 2000ms));

  // A bus at the same place again: the service is found there, and serves.
  bus.Start(address);
  ASSERT_TRUE(bus.Started());
  EXPECT_TRUE(WaitFor([&] { return run_umbra({"saver", "--status"}, SaverEnv(address)).status == 0; }, 6000ms))
      << saver->Err();
  BusClient player(address);
  ASSERT_NE(player.Inhibit(), 0u);
  const Outcome status = run_umbra({"saver", "--status"}, SaverEnv(address));
  EXPECT_NE(status.out.find("inhibited by player"), std::string::npos) << status.out;
  saver->Signal(SIGTERM);
  const std::optional<Outcome> outcome = saver->Wait(5s);
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->status, 143) << outcome->err;
}

// A settings file swapped for what would hang a reader or fill its memory.
struct HostileFile {
  const char* what;
  std::function<void(const fs::path&)> make;
  const char* said;  // in the one line that names the file
};

std::vector<HostileFile> hostile_files() {
  return {
      {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "is not a regular file"},
      {"a link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, "is not a regular file"},
      {"a 200 MB file",
       [](const fs::path& p) {
         std::ofstream(p) << "timeout = \"2s\"\n";
         fs::resize_file(p, 200u << 20);
       },
       "larger than 1 MiB"},
      {"a folder", [](const fs::path& p) { fs::create_directory(p); }, "is a folder"},
  };
}

// The peak of the process's resident memory, in bytes.
int64_t peak_memory(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atoll(line.c_str() + 6) * 1024;
  return -1;
}

TEST_F(LiveSaver, ASettingsFileThatWouldHangOrSwellItIsRefusedInOneLine) {
  const fs::path file = saver_settings_path(ConfigDir());
  Set({"timeout=1h"});
  auto saver = Start();
  const int64_t before = peak_memory(saver->Pid());
  ASSERT_GT(before, 0);
  for (const HostileFile& h : hostile_files()) {
    SCOPED_TRACE(h.what);
    // Swapped in whole, as a writer that renames its file does.
    const fs::path swap = ConfigDir() / "swap";
    fs::remove_all(swap);
    h.make(swap);
    const std::string line = "umbra: " + file.string() + ": " + h.said;
    // Two files may be said in the same words (a FIFO and a link to a
    // device): only a new line shows that the service read this one.
    const auto said = [&] {
      size_t n = 0;
      const std::string err = saver->Err();
      for (size_t at = 0; (at = err.find(line, at)) != std::string::npos; ++at) ++n;
      return n;
    };
    const size_t saidBefore = said();
    fs::remove_all(file);
    fs::rename(swap, file);
    EXPECT_TRUE(WaitFor([&] { return said() > saidBefore; }, 3000ms)) << saver->Err();
    const Outcome status = Client("--status");
    EXPECT_EQ(status.status, 0) << "the service does not answer: " << status.err;
    EXPECT_LT(peak_memory(saver->Pid()) - before, 50 << 20) << "the service swelled";
    // And the command that shows the settings, on the same file.
    UmbraProcess show({"saver", "--settings"}, SaverEnv());
    const std::optional<Outcome> shown = show.Wait(5000ms);
    ASSERT_TRUE(shown) << "saver --settings hangs";
    EXPECT_EQ(shown->status, 1);
    ASSERT_EQ(shown->ErrLines().size(), 1u) << shown->err;
    EXPECT_EQ(shown->ErrLines()[0].rfind(line, 0), 0u) << shown->err;
    // A good file again, read before the next one comes, so that the
    // next one is news.
    const auto reads = [&] {
      size_t n = 0;
      for (size_t at = 0; (at = saver->Out().find("settings read again: timeout 1h", at)) != std::string::npos; ++at) ++n;
      return n;
    };
    const size_t before = reads();
    fs::remove_all(file);
    Set({"timeout=1h"});
    EXPECT_TRUE(WaitFor([&] { return reads() > before; }, 3000ms)) << saver->Out();
  }
  const Outcome outcome = End(*saver);
  EXPECT_EQ(outcome.status, 143);
  // Each said once.
  EXPECT_EQ(outcome.ErrLines().size(), hostile_files().size()) << outcome.err;
}

TEST_F(LiveSaver, DamagedSettingsAreReportedAndLeftAsTheyAre) {
  fs::create_directories(ConfigDir());
  // The quote opened on the second line is never closed. The first line is valid by itself, yet
  // the service must report the default of 10m and not 1s: a damaged file is not used in part.
  const std::string damaged = "timeout = \"1s\"\nmodules = \"Probe\n";
  {
    std::ofstream(ConfigDir() / "saver.toml") << damaged;
  }
  auto saver = Start();
  EXPECT_NE(saver->Out().find("timeout 10m"), std::string::npos) << "not the defaults: " << saver->Out();
  // Changing one value would mean rewriting the file, so the command must fail; the text is
  // compared at the end to show it was left alone.
  const Outcome set = Client("--set=timeout=5m");
  EXPECT_EQ(set.status, 1);
  const Outcome outcome = End(*saver);
  EXPECT_EQ(outcome.ErrLines().size(), 1u) << outcome.err;
  EXPECT_NE(outcome.err.find("saver.toml:2"), std::string::npos) << outcome.err;
  std::ifstream in(ConfigDir() / "saver.toml");
  std::ostringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), damaged);

  // A Wayland session without X: one line, nothing runs.
  const Outcome wayland = run_umbra({"saver"}, {{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ""}});
  EXPECT_EQ(wayland.status, 1);
  EXPECT_NE(wayland.err.find("Wayland"), std::string::npos) << wayland.err;
}

TEST_F(LiveSaver, StartedByTheSessionItGivesWayToTheDesktopsOwnSaver) {
  Set({"timeout=1h"});
  BusClient desktop(fBus->address());
  ASSERT_TRUE(desktop.ok());
  ASSERT_TRUE(desktop.Own("org.freedesktop.ScreenSaver"));
  std::string self = read_file("/proc/self/comm");
  while (!self.empty() && self.back() == '\n') self.pop_back();

  // As the unit and the autostart entry start it: one line naming the
  // owner, status 0 (no restart by the unit).
  const Outcome session = run_umbra({"saver", "--from-session"}, SaverEnv());
  EXPECT_EQ(session.status, 0) << session.err;
  ASSERT_EQ(session.ErrLines().size(), 1u) << session.err;
  EXPECT_NE(session.err.find(self + " ("), std::string::npos) << session.err;
  EXPECT_NE(session.err.find("owns org.freedesktop.ScreenSaver"), std::string::npos) << session.err;

  // By hand: a warning naming it, and the service runs.
  auto saver = Start();
  const Outcome ended = End(*saver);
  EXPECT_NE(ended.err.find(self + " ("), std::string::npos) << ended.err;
  EXPECT_NE(ended.err.find("running without it"), std::string::npos) << ended.err;

  // Once the desktop's saver has gone, the session's start runs.
  desktop.Leave();
  auto fromSession = std::make_unique<UmbraProcess>(std::vector<std::string>{"saver", "--from-session"}, SaverEnv());
  EXPECT_TRUE(WaitFor([&] { return fromSession->Out().find("waiting") != std::string::npos; }, 5s))
      << fromSession->Out();
  End(*fromSession);
}

// A program of the X server's own, as SDL2, a video player or xset is: a
// connection of its own, which the server tells apart from the test's.
class XClient {
 public:
  explicit XClient(const std::string& display) : fDisplay(XOpenDisplay(display.c_str())) {}
  ~XClient() {
    if (fDisplay) XCloseDisplay(fDisplay);
  }
  bool ok() const { return fDisplay != nullptr; }
  void Suspend(bool suspend) {
    XScreenSaverSuspend(fDisplay, suspend ? True : False);
    XSync(fDisplay, False);
  }
  void Reset() {
    XResetScreenSaver(fDisplay);
    XSync(fDisplay, False);
  }

 private:
  Display* fDisplay;
};

struct ServerSaverSettings {
  int timeout = 0, interval = 0, preferBlanking = 0, allowExposures = 0;
  bool operator==(const ServerSaverSettings&) const = default;
};

ServerSaverSettings server_saver(Display* display) {
  ServerSaverSettings s;
  XGetScreenSaver(display, &s.timeout, &s.interval, &s.preferBlanking, &s.allowExposures);
  return s;
}

int xset(const std::string& display, const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"/usr/bin/xset"};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_program(argv, {{"DISPLAY", display}}).status;
}

TEST_F(LiveSaver, TheXServersSaverTakesUmbrasTimesNeverBlanksOnItsOwnAndComesBackAtTheEnd) {
  if (!fs::exists("/usr/bin/xset")) GTEST_SKIP() << "xset is not installed (x11-xserver-utils)";
  ASSERT_NE(RedDesktop(), 0u);
  // The user's own: the server's own saver window (black here) after 7 s,
  // a new pattern every 7 s.
  ASSERT_EQ(xset(fX->Name(), {"s", "7", "7", "s", "noblank"}), 0);
  const ServerSaverSettings before = server_saver(fX->display());
  ASSERT_EQ(before.timeout, 7);
  Set({"timeout=2s", "cycle=1m", "modules=Probe", "fade=0s"});
  auto saver = Start();
  ServerSaverSettings now = server_saver(fX->display());
  EXPECT_EQ(now.timeout, 2);
  EXPECT_EQ(now.interval, 60);
  EXPECT_EQ(now.preferBlanking, DontPreferBlanking);
  // Past the server's own timeout and the user's: the modules, not black.
  ASSERT_NE(WaitForNavy("Probe", 800, 600), 0u) << saver->Out();
  std::this_thread::sleep_for(6s);
  const WindowPicture middle = screen_region(fX->display(), 300, 200, 200, 200);
  // Probe draws lines over its navy; the server's blanking is black.
  EXPECT_LT(middle.Count(0, 0, 0), 200 * 200 / 10) << "the server blanked the modules";
  EXPECT_GT(middle.Count(0, 0, 64, 4), 200 * 200 / 10) << "no module";
  ASSERT_EQ(xdotool(fX->Name(), {"mousemove_relative", "--", "40", "30"}), 0);
  EXPECT_TRUE(WaitFor([&] { return find_window(fX->display(), "Probe") == 0; }, 2000ms));
  // A change of the file sets the server again.
  Set({"timeout=5s"});
  EXPECT_TRUE(WaitFor([&] { return server_saver(fX->display()).timeout == 5; }, 3000ms));
  EXPECT_EQ(End(*saver).status, 143);
  EXPECT_EQ(server_saver(fX->display()), before);
}

TEST_F(LiveSaver, WhatProgramsDoToTheXServersSaverIsHonoured) {
  if (!fs::exists("/usr/bin/xset")) GTEST_SKIP() << "xset is not installed (x11-xserver-utils)";
  Set({"timeout=2s", "modules=Probe", "fade=0s"});
  auto saver = Start();
  auto showing = [&] { return find_window(fX->display(), "Probe") != 0; };
  auto input = [&] {
    EXPECT_EQ(xdotool(fX->Name(), {"mousemove_relative", "--", "40", "30"}), 0);
    EXPECT_TRUE(WaitFor([&] { return !showing(); }, 2000ms)) << "input did not end it";
  };
  {
    SCOPED_TRACE("XScreenSaverSuspend, as SDL2 does without a session bus");
    XClient game(fX->Name());
    ASSERT_TRUE(game.ok());
    game.Suspend(true);
    std::this_thread::sleep_for(4000ms);
    EXPECT_FALSE(showing()) << "active while a program suspends the server's saver";
    const Outcome status = Client("--status");
    EXPECT_NE(status.out.find("held off by the X server since "), std::string::npos) << status.out;
    EXPECT_NE(status.out.find("XScreenSaverSuspend"), std::string::npos) << status.out;
  }
  // The game's connection gone, its suspension with it.
  EXPECT_TRUE(WaitFor(showing, 2500ms)) << "not active once the suspension ended: " << saver->Out();
  {
    SCOPED_TRACE("XResetScreenSaver while the modules show");
    XClient player(fX->Name());
    ASSERT_TRUE(player.ok());
    player.Reset();
    EXPECT_TRUE(WaitFor([&] { return !showing(); }, 1500ms)) << "still showing after a reset";
  }
  {
    SCOPED_TRACE("xset s off, then xset s 3");
    ASSERT_EQ(xset(fX->Name(), {"s", "off"}), 0);
    std::this_thread::sleep_for(4000ms);
    EXPECT_FALSE(showing()) << "active after xset s off";
    EXPECT_NE(Client("--status").out.find("xset s off"), std::string::npos);
    ASSERT_EQ(xset(fX->Name(), {"s", "3"}), 0);
    EXPECT_TRUE(WaitFor(showing, 4000ms)) << "xset s 3 did not bring it back: " << saver->Out();
    EXPECT_NE(saver->Out().find("timeout 3s for this session"), std::string::npos) << saver->Out();
    // For this session only.
    EXPECT_EQ(load_saver_settings(ConfigDir()).settings.timeout, 2000);
    input();
  }
  {
    SCOPED_TRACE("xset s activate, then xset s reset");
    ASSERT_EQ(xset(fX->Name(), {"s", "activate"}), 0);
    EXPECT_TRUE(WaitFor(showing, 1500ms)) << "xset s activate did not activate it";
    EXPECT_NE(WaitForNavy("Probe", 800, 600), 0u);
    ASSERT_EQ(xset(fX->Name(), {"s", "reset"}), 0);
    EXPECT_TRUE(WaitFor([&] { return !showing(); }, 1500ms)) << "xset s reset left it showing";
  }
  EXPECT_EQ(End(*saver).status, 143);
}

TEST_F(LiveSaver, ThrottleIsAnsweredAndTheInterfaceNamesEveryArgument) {
  Set({"timeout=1h"});
  auto saver = Start();
  BusClient player(fBus->address());
  ASSERT_TRUE(player.ok());
  GVariant* reply = player.Call("Throttle", g_variant_new("(ss)", "player", "a video"));
  ASSERT_NE(reply, nullptr);
  uint32_t cookie = 0;
  g_variant_get(reply, "(u)", &cookie);
  g_variant_unref(reply);
  EXPECT_NE(cookie, 0u);
  Outcome status = Client("--status");
  EXPECT_NE(status.out.find("throttled by player"), std::string::npos) << status.out;
  EXPECT_NE(status.out.find("not inhibited"), std::string::npos) << "a throttle is no inhibition: " << status.out;
  std::string error;
  EXPECT_EQ(player.Call("UnThrottle", g_variant_new("(u)", cookie + 1000), &error), nullptr);
  EXPECT_EQ(error, "org.freedesktop.ScreenSaver.Error.UnknownCookie");
  reply = player.Call("UnThrottle", g_variant_new("(u)", cookie), &error);
  ASSERT_NE(reply, nullptr) << error;
  g_variant_unref(reply);
  EXPECT_EQ(Client("--status").out.find("throttled"), std::string::npos);

  // Every argument of both interfaces by name.
  for (const char* path : {"/org/freedesktop/ScreenSaver", "/org/umbra/Saver"}) {
    SCOPED_TRACE(path);
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        fBus->address().c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    ASSERT_NE(bus, nullptr);
    const char* name = std::string(path) == "/org/umbra/Saver" ? "org.umbra.Saver" : "org.freedesktop.ScreenSaver";
    GVariant* xml = g_dbus_connection_call_sync(bus, name, path, "org.freedesktop.DBus.Introspectable", "Introspect",
                                                nullptr, G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, 3000, nullptr,
                                                nullptr);
    ASSERT_NE(xml, nullptr);
    const gchar* text = nullptr;
    g_variant_get(xml, "(&s)", &text);
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(text, nullptr);
    ASSERT_NE(node, nullptr);
    int args = 0;
    for (GDBusInterfaceInfo** i = node->interfaces; i && *i; ++i) {
      if (std::string((*i)->name).rfind("org.freedesktop.DBus.", 0) == 0) continue;
      for (GDBusMethodInfo** m = (*i)->methods; m && *m; ++m) {
        for (GDBusArgInfo** a = (*m)->in_args; a && *a; ++a, ++args) EXPECT_TRUE((*a)->name && *(*a)->name) << (*m)->name;
        for (GDBusArgInfo** a = (*m)->out_args; a && *a; ++a, ++args) EXPECT_TRUE((*a)->name && *(*a)->name) << (*m)->name;
      }
      for (GDBusSignalInfo** sg = (*i)->signals; sg && *sg; ++sg)
        for (GDBusArgInfo** a = (*sg)->args; a && *a; ++a, ++args) EXPECT_TRUE((*a)->name && *(*a)->name) << (*sg)->name;
    }
    EXPECT_GT(args, 3);
    g_dbus_node_info_unref(node);
    g_variant_unref(xml);
    g_object_unref(bus);
  }
  End(*saver);
}

TEST_F(LiveSaver, LogindIsLookedForOnceAndAgainWhenASystemBusAppears) {
  Set({"timeout=1s", "modules=Probe", "fade=0s"});
  auto saver = Start();
  auto lines_about = [&](const std::string& part) {
    size_t n = 0;
    for (const std::string& line : Outcome{0, "", saver->Err()}.ErrLines())
      if (line.find(part) != std::string::npos) ++n;
    return n;
  };
  auto round = [&] {
    EXPECT_NE(wait_for_window(fX->display(), "Probe", 4000ms), 0u) << saver->Out();
    ASSERT_EQ(xdotool(fX->Name(), {"mousemove_relative", "--", "40", "30"}), 0);
    EXPECT_TRUE(WaitFor([&] { return find_window(fX->display(), "Probe") == 0; }, 2000ms));
  };
  round();
  round();
  EXPECT_EQ(lines_about("logind's idle inhibitors are not seen"), 1u) << saver->Err();
  // A bus where the service looks for the system bus: logind is not on it.
  PrivateBus system("unix:path=" + (fConfig / "no-system-bus").string());
  ASSERT_TRUE(system.Started());
  std::this_thread::sleep_for(300ms);
  round();
  round();
  EXPECT_EQ(lines_about("logind is not on the system bus"), 1u) << saver->Err();
  EXPECT_EQ((Outcome{0, "", saver->Err()}.ErrLines().size()), 2u) << saver->Err();
  End(*saver);
}

}  // namespace
}  // namespace umbra::test
