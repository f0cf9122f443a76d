#include "plugin/ModuleProbe.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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
  for (char& c : line) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  line += '\n';
  const char* at = line.data();
  size_t left = line.size();
  while (left > 0) {
    const ssize_t n = ::write(g_reportFd, at, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    at += n;
    left -= static_cast<size_t>(n);
  }
}

void tell_call(const char* call) { tell("call", call); }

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
    if (end != env && *end == '\0' && std::isfinite(value) && value >= 0.05 && value <= 3600) return value;
  }
  return kDefaultTimeout;
}

ProbeResult probe_module(const ModuleFile& module) {
  ProbeResult result;
  result.module = module;
  const double timeout = probe_timeout_seconds();
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    result.error = module.file.string() + ": cannot try it out: " + std::strerror(errno);
    return result;
  }
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = ::fork();
  if (pid < 0) {
    result.error = module.file.string() + ": cannot try it out: " + std::strerror(errno);
    ::close(fds[0]);
    ::close(fds[1]);
    return result;
  }
  if (pid == 0) {
    ::close(fds[0]);
    child(module, fds[1]);
  }
  ::close(fds[1]);

  using Clock = std::chrono::steady_clock;
  const auto allowance = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(timeout));
  Clock::time_point deadline = Clock::now() + allowance;
  std::string call;  // the call the child is in; empty while it loads
  std::string error;
  bool done = false;
  bool hung = false;
  std::string pending;
  auto take = [&](const char* bytes, size_t size) {
    pending.append(bytes, size);
    for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
      const std::string line = pending.substr(0, end);
      const size_t space = line.find(' ');
      const std::string kind = line.substr(0, space);
      const std::string text = space == std::string::npos ? std::string() : line.substr(space + 1);
      if (kind == "call") {
        call = text;
        deadline = Clock::now() + allowance;
      } else if (kind == "error") {
        error = text;
      } else if (kind == "done") {
        done = true;
        result.randomizable = text == "randomizable";
      }
    }
  };
  int status = 0;
  bool reaped = false;
  char buffer[4096];
  while (!done) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      hung = true;
      break;
    }
    pollfd p{fds[0], POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 100)));
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) {
      // Gone, though something it started may hold the pipe open.
      if (::waitpid(pid, &status, WNOHANG) == pid) {
        reaped = true;
        break;
      }
      continue;
    }
    const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // the child is gone
    take(buffer, static_cast<size_t>(n));
  }
  if (reaped) {
    // What it wrote just before it went.
    ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) take(buffer, static_cast<size_t>(n));
  }
  if (hung) ::kill(pid, SIGKILL);
  ::close(fds[0]);
  while (!reaped && ::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }

  const std::string where = call.empty() ? " while loading" : " in " + call;
  if (hung) {
    result.error = module.name + " hung" + where + " (no answer within " + seconds_text(timeout) + " s)";
  } else if (!error.empty()) {
    result.error = error;
  } else if (WIFSIGNALED(status)) {
    result.error = module.name + " crashed" + where + " (" + strsignal(WTERMSIG(status)) + ")";
  } else if (!done || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    result.error = module.name + " exited" + where + " (status " +
                   std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")";
  }
  if (!result.ok()) result.randomizable = false;
  return result;
}

std::vector<ProbeResult> probe_modules(const std::vector<ModuleFile>& modules) {
  std::vector<ProbeResult> results;
  results.reserve(modules.size());
  for (const ModuleFile& module : modules) results.push_back(probe_module(module));
  return results;
}

}  // namespace umbra
