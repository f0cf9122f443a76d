/*
 * Tries plug-ins out in forked children, so that a crash or a hang in one does not take the host
 * down. A child loads its plug-in, asks for its info and state, opens and closes its panel and
 * draws a little, while it reports the call it is in, and at last the outcome, as lines on a pipe.
 * In the parent a Trial reads these lines and joins them with the exit status into a ProbeResult.
 * One poll loop serves all trials until none is open; then Finish, called once for each, reaps the
 * child.
 */
#include "plugin/ModuleProbe.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "Message.h"
#include "View.h"
#include "base/HostError.h"
#include "plugin/ModuleInstance.h"
#include "plugin/Plugin.h"
#include "run/ModuleCall.h"
#include "run/OfflineRun.h"
#include "run/TraceMute.h"

namespace umbra {

namespace {

constexpr ViewSize kViewSize{64, 48};
constexpr ViewSize kPanelSize{320, 240};
constexpr int32 kDraws = 3;
constexpr double kDefaultTimeout = 5;

// The child's end of the pipe.
int g_reportFd = -1;

// One line to the parent: "<kind> <text>".
void tell(const char* kind, const std::string& text) {
  std::string line = std::string(kind) + " " + text;
  // A newline ends a report, so one inside the text would cut it short and start a line of no
  // known kind.
  for (char& c : line) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  line += '\n';
  const char* at = line.data();
  size_t left = line.size();
  // A write may take only part of the line, so the rest is sent in further rounds.
  while (left > 0) {
    const ssize_t n = ::write(g_reportFd, at, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    at += n;
    left -= static_cast<size_t>(n);
  }
}

void tell_call(const char* call) { tell("call", call); }

// Does not return: it leaves by _exit, which skips the exit handlers and the stdio buffers copied
// from the parent.
[[noreturn]] void child(const ModuleFile& module, int reportFd) {
  g_reportFd = reportFd;
  // Dies of what it does, for the parent to read; leaves no core file, and
  // does not outlive its parent.
  leave_module_crashes_to_the_system();
  const rlimit noCore{0, 0};
  ::setrlimit(RLIMIT_CORE, &noCore);
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (const int devnull = ::open("/dev/null", O_RDWR); devnull >= 0) {
    ::dup2(devnull, STDIN_FILENO);
    // What a module prints while it is only tried is no line of ours, on
    // either stream.
    ::dup2(devnull, STDOUT_FILENO);
  }
  set_call_watcher(tell_call);
  TraceMute mute;
  try {
    const std::unique_ptr<Plugin> plugin = Plugin::Load(module.file, module.name);
    bool randomizable = false;
    {
      ModuleInstance instance(*plugin, BMessage());
      const BMessage info = instance.Info();
      // A module that does not supply the field counts as not randomizable.
      if (info.FindBool("randomizable", &randomizable) != B_OK) randomizable = false;
      (void)instance.Save();
      {
        BView panel(BRect(0, 0, kPanelSize.width - 1, kPanelSize.height - 1), "panel", B_FOLLOW_LEFT_TOP,
                    B_WILL_DRAW);
        call_module("StartConfig", [&] { instance.saver().StartConfig(&panel); });
        call_module("StopConfig", [&] { instance.saver().StopConfig(); });
      }
      OfflineRunSetup setup;
      setup.size = kViewSize;
      setup.seed = 1;
      OfflineRun run(setup);
      run.Run(instance.saver(), [](int32 draws) { return draws < kDraws; });
      run.Stop(instance.saver());
    }
    // The instance is already destroyed here, with its scope, so a crash in the module's
    // destructor comes before "done" and fails the trial.
    set_call_watcher(nullptr);
    tell("done", randomizable ? "randomizable" : "plain");
  } catch (const std::exception& e) {
    set_call_watcher(nullptr);
    tell("error", e.what());
  }
  ::_exit(0);
}

std::string seconds_text(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", seconds);
  return text;
}

}  // namespace

double probe_timeout_seconds() {
  if (const char* env = std::getenv("UMBRA_PROBE_TIMEOUT")) {
    char* end = nullptr;
    const double value = std::strtod(env, &end);
    // The whole text must be a number from 0.05 to 3600; "5s" and "0" both fall back to the
    // default.
    if (end != env && *end == '\0' && std::isfinite(value) && value >= 0.05 && value <= 3600) return value;
  }
  return kDefaultTimeout;
}

namespace {

using SteadyClock = std::chrono::steady_clock;

// One child trying one plug-in, as its parent sees it.
class Trial {
 public:
  explicit Trial(const ModuleFile& module, double timeout)
      : fTimeout(timeout),
        fAllowance(std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(timeout))) {
    fResult.module = module;
    int fds[2];
    // Close-on-exec keeps the pipe out of programs the module executes. A process it merely forks
    // still holds the write end, which Check allows for.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
      fResult.error = module.file.string() + ": cannot try it out: " + std::strerror(errno);
      return;
    }
    // Output still buffered at the fork would be copied into the child and could appear twice.
    std::fflush(stdout);
    std::fflush(stderr);
    fPid = ::fork();
    if (fPid < 0) {
      fResult.error = module.file.string() + ": cannot try it out: " + std::strerror(errno);
      ::close(fds[0]);
      ::close(fds[1]);
      return;
    }
    if (fPid == 0) {
      ::close(fds[0]);
      child(module, fds[1]);
    }
    ::close(fds[1]);
    // With the parent's copy of the write end closed, the child's end shows as end of file here.
    // Closing it before the next trial forks also keeps it out of the later children.
    fFd = fds[0];
    fDeadline = SteadyClock::now() + fAllowance;
  }
  Trial(const Trial&) = delete;
  Trial& operator=(const Trial&) = delete;

  // Still to be heard from: its pipe, else -1.
  int Fd() const { return fOpen ? fFd : -1; }
  // fOpen starts out true even if the pipe or the fork failed; the descriptor of -1 is what keeps
  // such a trial out of the poll loop.
  bool Open() const { return fOpen && fFd >= 0; }
  SteadyClock::time_point Deadline() const { return fDeadline; }

  // Reads what the child said; it is no longer open once it has said all.
  void Read() {
    char buffer[4096];
    const ssize_t n = ::read(fFd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) return;
    if (n <= 0) {
      fOpen = false;  // the child is gone
      return;
    }
    Take(buffer, static_cast<size_t>(n));
    if (fDone) fOpen = false;
  }
  // Between reads: a child past its deadline hangs; one that is gone,
  // though something it started may hold the pipe open, is done.
  void Check() {
    if (!Open()) return;
    if (SteadyClock::now() >= fDeadline) {
      fHung = true;
      fOpen = false;
    } else if (::waitpid(fPid, &fStatus, WNOHANG) == fPid) {
      // Remembered so that Finish does not wait for the same child again; fStatus already holds
      // its status.
      fReaped = true;
      // What it wrote just before it went.
      ::fcntl(fFd, F_SETFL, O_NONBLOCK);
      // The read must not block: while another process holds the write end, end of file would not
      // come.
      char buffer[4096];
      for (ssize_t n; (n = ::read(fFd, buffer, sizeof buffer)) > 0;) Take(buffer, static_cast<size_t>(n));
      fOpen = false;
    }
  }

  ProbeResult Finish() {
    // Without a child there is nothing to reap, and the constructor has already set the error.
    if (fPid <= 0) return fResult;
    // The kill comes before the wait below, which would otherwise last as long as the hang. A hung
    // child has not been reaped, so the pid is still its own.
    if (fHung) ::kill(fPid, SIGKILL);
    ::close(fFd);
    while (!fReaped && ::waitpid(fPid, &fStatus, 0) < 0 && errno == EINTR) {
    }
    const std::string& name = fResult.module.name;
    const std::string where = fCall.empty() ? " while loading" : " in " + fCall;
    // The order decides which cause is named. A hang comes first, as the SIGKILL sent above would
    // otherwise read as a crash; the child's own error says more than its status. A module that
    // calls exit(0) by itself never says "done" and is reported as exited with status 0.
    if (fHung) {
      fResult.error = name + " hung" + where + " (no answer within " + seconds_text(fTimeout) + " s)";
    } else if (!fError.empty()) {
      fResult.error = fError;
    } else if (WIFSIGNALED(fStatus)) {
      fResult.error = name + " crashed" + where + " (" + strsignal(WTERMSIG(fStatus)) + ")";
    } else if (!fDone || !WIFEXITED(fStatus) || WEXITSTATUS(fStatus) != 0) {
      fResult.error = name + " exited" + where + " (status " +
                      std::to_string(WIFEXITED(fStatus) ? WEXITSTATUS(fStatus) : -1) + ")";
    }
    // "done" may have set this before the child crashed while unloading the plug-in.
    if (!fResult.ok()) fResult.randomizable = false;
    return fResult;
  }

 private:
  void Take(const char* bytes, size_t size) {
    fPending.append(bytes, size);
    // A read can end in the middle of a line: "call Sta" stays pending until "rtConfig" and the
    // newline arrive.
    for (size_t end; (end = fPending.find('\n')) != std::string::npos; fPending.erase(0, end + 1)) {
      const std::string line = fPending.substr(0, end);
      const size_t space = line.find(' ');
      const std::string kind = line.substr(0, space);
      const std::string text = space == std::string::npos ? std::string() : line.substr(space + 1);
      if (kind == "call") {
        fCall = text;
        // The allowance is for each call, not for the whole trial: with 5 s, a call reported at 4
        // s moves the deadline to 9 s.
        fDeadline = SteadyClock::now() + fAllowance;
      } else if (kind == "error") {
        fError = text;
      } else if (kind == "done") {
        fDone = true;
        fResult.randomizable = text == "randomizable";
      }
    }
  }

  double fTimeout;
  SteadyClock::duration fAllowance;
  ProbeResult fResult;
  pid_t fPid = -1;
  int fFd = -1;
  bool fOpen = true;
  SteadyClock::time_point fDeadline;
  std::string fCall;  // the call the child is in; empty while it loads
  std::string fError;
  std::string fPending;
  bool fDone = false;
  bool fHung = false;
  bool fReaped = false;
  int fStatus = 0;
};

}  // namespace

ProbeResult probe_module(const ModuleFile& module) { return probe_modules({module}).front(); }

std::vector<ProbeResult> probe_modules(const std::vector<ModuleFile>& modules) {
  // All at once, each child on its own: a slow plug-in costs its own time,
  // not that of every plug-in after it.
  const double timeout = probe_timeout_seconds();
  std::vector<std::unique_ptr<Trial>> trials;
  trials.reserve(modules.size());
  for (const ModuleFile& module : modules) trials.push_back(std::make_unique<Trial>(module, timeout));
  for (;;) {
    std::vector<pollfd> fds;
    std::vector<Trial*> waiting;
    SteadyClock::time_point soonest = SteadyClock::time_point::max();
    for (const auto& trial : trials) {
      if (!trial->Open()) continue;
      fds.push_back(pollfd{trial->Fd(), POLLIN, 0});
      waiting.push_back(trial.get());
      soonest = std::min(soonest, trial->Deadline());
    }
    if (waiting.empty()) break;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(soonest - SteadyClock::now()).count();
    // Waits at most 100 ms even when the deadline is far off, since a child that is gone while its
    // pipe is held open is noticed only by Check. With 4200 ms left it waits 100, and with a
    // deadline already past, 0.
    const int ready = ::poll(fds.data(), fds.size(), static_cast<int>(std::clamp<long long>(left, 0, 100)));
    if (ready < 0 && errno != EINTR) break;
    for (size_t i = 0; i < fds.size(); ++i) {
      // After an interrupted poll revents says nothing, so each waiting trial then gets a Check.
      if (ready > 0 && (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0)
        waiting[i]->Read();
      else
        waiting[i]->Check();
    }
  }
  std::vector<ProbeResult> results;
  results.reserve(trials.size());
  // Results come in the order of the modules given, whichever child ended first.
  for (const auto& trial : trials) results.push_back(trial->Finish());
  return results;
}

}  // namespace umbra
