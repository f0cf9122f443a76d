#include "plugin/ModuleProbe.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <signal.h>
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
#include <string_view>
#include <utility>

#include "Message.h"
#include "View.h"
#include "base/HostError.h"
#include "base/PrintableText.h"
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
constexpr int kChildReportFd = 3;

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

// What is kept of a tried plug-in's standard error: its end, for the lines
// a failing trial shows.
constexpr size_t kTailBytes = 4096;
constexpr size_t kTailLines = 8;
constexpr size_t kTailLineBytes = 300;

void close_fd(int* fd) {
  if (*fd >= 0) ::close(*fd);
  *fd = -1;
}

// One child trying one plug-in, as its parent sees it. The child and all
// it starts are a process group of their own, ended with the trial; the
// trial's deadline is this process's clock over the whole of it, whatever
// the child says or closes.
class Trial {
 public:
  explicit Trial(const ModuleFile& module, double timeout) : fTimeout(timeout) {
    fResult.module = module;
    int report[2] = {-1, -1}, err[2] = {-1, -1};
    if (::pipe2(report, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
      fResult.error = module.file.string() + ": cannot try it out: " + std::strerror(errno);
      for (int* fd : {&report[0], &report[1], &err[0], &err[1]}) close_fd(fd);
      return;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    fPid = ::fork();
    if (fPid < 0) {
      fResult.error = module.file.string() + ": cannot try it out: " + std::strerror(errno);
      for (int* fd : {&report[0], &report[1], &err[0], &err[1]}) close_fd(fd);
      return;
    }
    if (fPid == 0) {
      ::setpgid(0, 0);
      ::dup2(err[1], STDERR_FILENO);
      ::close(err[1]);
      // Its pipe to this process and the standard three, nothing else of
      // this process's (its real standard output, the other trials' pipes).
      ::dup2(report[1], kChildReportFd);
      ::close_range(kChildReportFd + 1, ~0U, 0);
      child(module, kChildReportFd);
    }
    // Set on both sides, so that the group exists whichever runs first.
    ::setpgid(fPid, fPid);
    ::close(report[1]);
    ::close(err[1]);
    fReportFd = report[0];
    fErrFd = err[0];
    ::fcntl(fReportFd, F_SETFL, O_NONBLOCK);
    ::fcntl(fErrFd, F_SETFL, O_NONBLOCK);
    fDeadline = SteadyClock::now() +
                std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(timeout));
  }
  Trial(const Trial&) = delete;
  Trial& operator=(const Trial&) = delete;
  ~Trial() { End(); }

  bool Open() const { return fPid > 0 && !fOver; }
  SteadyClock::time_point Deadline() const { return fDeadline; }
  // The pipes still worth a look, for poll.
  void Watch(std::vector<pollfd>* fds, std::vector<std::pair<Trial*, int>>* owners) {
    for (int fd : {fReportFd, fErrFd}) {
      if (fd < 0) continue;
      fds->push_back(pollfd{fd, POLLIN, 0});
      owners->push_back({this, fd});
    }
  }

  // Reads what is there on one of its pipes, a bounded amount at a time so
  // that a child that writes without end cannot hold the loop.
  void Read(int fd) {
    char buffer[65536];
    for (int reads = 0; reads < 16; ++reads) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno == EAGAIN) return;
      if (n <= 0) {
        // Closed by the child or all it started: that says nothing about
        // its end, which only its exit does.
        close_fd(fd == fReportFd ? &fReportFd : &fErrFd);
        return;
      }
      if (fd == fReportFd)
        Take(buffer, static_cast<size_t>(n));
      else
        Keep(buffer, static_cast<size_t>(n));
    }
  }

  // Between reads: a child that has exited is done, once what it wrote just
  // before is read; one past the deadline hangs, whatever it said.
  void Check() {
    if (!Open()) return;
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(fPid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == fPid) {
      // Still a zombie, so the group's id is not anybody else's yet.
      for (const int fd : {fReportFd, fErrFd})
        if (fd >= 0) Read(fd);
      fOver = true;
    } else if (SteadyClock::now() >= fDeadline) {
      fHung = true;
      fOver = true;
    }
  }

  ProbeResult Finish() {
    if (fPid <= 0) return fResult;
    End();
    const std::string& name = fResult.module.name;
    const std::string where = fCall.empty() ? " while loading" : " in " + fCall;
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
    if (!fResult.ok()) {
      fResult.randomizable = false;
      fResult.errorOutput = TailLines();
    }
    return fResult;
  }

 private:
  // Everything of the trial ends: the child and whatever it started in its
  // group, killed before the child is reaped.
  void End() {
    if (fPid <= 0 || fReaped) return;
    ::kill(-fPid, SIGKILL);
    ::kill(fPid, SIGKILL);
    while (::waitpid(fPid, &fStatus, 0) < 0 && errno == EINTR) {
    }
    fReaped = true;
    fOver = true;
    close_fd(&fReportFd);
    close_fd(&fErrFd);
  }

  void Take(const char* bytes, size_t size) {
    fPending.append(bytes, size);
    for (size_t end; (end = fPending.find('\n')) != std::string::npos; fPending.erase(0, end + 1)) {
      const std::string line = fPending.substr(0, end);
      const size_t space = line.find(' ');
      const std::string kind = line.substr(0, space);
      const std::string text = space == std::string::npos ? std::string() : line.substr(space + 1);
      if (kind == "call") {
        fCall = text;
      } else if (kind == "error") {
        fError = text;
      } else if (kind == "done") {
        fDone = true;
        fResult.randomizable = text == "randomizable";
      }
    }
    // A child that reports without end says nothing more worth keeping.
    if (fPending.size() > kTailBytes) fPending.clear();
  }

  void Keep(const char* bytes, size_t size) {
    if (size >= kTailBytes) {
      fTail.assign(bytes + size - kTailBytes, kTailBytes);
      return;
    }
    fTail.append(bytes, size);
    if (fTail.size() > kTailBytes) fTail.erase(0, fTail.size() - kTailBytes);
  }

  // The last lines of the tail, each made safe for a terminal.
  std::vector<std::string> TailLines() const {
    std::vector<std::string> lines;
    size_t begin = 0;
    while (begin < fTail.size()) {
      size_t end = fTail.find('\n', begin);
      if (end == std::string::npos) end = fTail.size();
      std::string_view line(fTail.data() + begin, end - begin);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      if (!line.empty()) lines.push_back(printable(line.substr(0, kTailLineBytes)));
      begin = end + 1;
    }
    if (lines.size() > kTailLines) lines.erase(lines.begin(), lines.end() - kTailLines);
    return lines;
  }

  double fTimeout;
  ProbeResult fResult;
  pid_t fPid = -1;
  int fReportFd = -1;
  int fErrFd = -1;
  SteadyClock::time_point fDeadline;
  std::string fCall;  // the call the child said it is in; empty while it loads
  std::string fError;
  std::string fPending;
  std::string fTail;
  bool fDone = false;
  bool fHung = false;
  bool fOver = false;
  bool fReaped = false;
  int fStatus = 0;
};

}  // namespace

std::string ProbeResult::Report() const {
  std::string text = error;
  if (!errorOutput.empty()) {
    text += "; its standard error ended with:";
    for (const std::string& line : errorOutput) text += "\n  " + line;
  }
  return text;
}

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
    std::vector<std::pair<Trial*, int>> owners;
    SteadyClock::time_point soonest = SteadyClock::time_point::max();
    bool open = false;
    for (const auto& trial : trials) {
      trial->Check();
      if (!trial->Open()) continue;
      open = true;
      trial->Watch(&fds, &owners);
      soonest = std::min(soonest, trial->Deadline());
    }
    if (!open) break;
    // A child's exit is seen at the next look: at most 20 ms late.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(soonest - SteadyClock::now()).count();
    const int ready = ::poll(fds.data(), fds.size(), static_cast<int>(std::clamp<long long>(left, 0, 20)));
    if (ready < 0 && errno != EINTR) break;
    for (size_t i = 0; ready > 0 && i < fds.size(); ++i)
      if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0) owners[i].first->Read(owners[i].second);
  }
  std::vector<ProbeResult> results;
  results.reserve(trials.size());
  for (const auto& trial : trials) results.push_back(trial->Finish());
  return results;
}

}  // namespace umbra
