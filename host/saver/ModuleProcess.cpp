/*
 * Starts the program's own run command in its own process group and turns what comes back into
 * state and callbacks on the main loop. The constructor wires up a heartbeat pipe, a control
 * socket and the child's stdout, each with its own fd source, and a child watch for the end. Stop,
 * AskToLetGo and the two timers share fLetGo and fRunning: an answer on the socket cancels the
 * short timer, and the exit cancels both. Source ids are set to 0 when a source ends itself, so
 * that the destructor removes only live ones.
 */
#include "saver/ModuleProcess.h"

#include <fcntl.h>
#include <glib-unix.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "base/HostError.h"
#include "base/ProgramPlace.h"
#include "saver/Heartbeat.h"
#include "saver/RunControl.h"

extern char** environ;

namespace umbra {

namespace {

// The heartbeat pipe's and the control socket's ends as the modules'
// process sees them.
constexpr int kChildBeatFd = 3;
constexpr int kChildControlFd = 4;

// In the new process before it becomes `umbra run`: a service that is
// killed outright takes its modules with it; its group is its own, so that
// the whole of it can be ended.
void start_child(gpointer) {
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  ::setpgid(0, 0);
}

}  // namespace

// A child that calls exit(2) gives signaled false and code 2; one ended by SIGKILL gives signaled
// true and code 9.
ModuleProcess::Ending ModuleProcess::Ending::Of(int waitStatus, bool requested) {
  Ending ending;
  ending.requested = requested;
  if (WIFSIGNALED(waitStatus)) {
    ending.signaled = true;
    ending.code = WTERMSIG(waitStatus);
  } else {
    ending.code = WEXITSTATUS(waitStatus);
  }
  return ending;
}

std::string ModuleProcess::Ending::Text() const {
  if (signaled) {
    const char* name = sigdescr_np(code);
    return std::string("ended by signal ") + std::to_string(code) + (name ? " (" + std::string(name) + ")" : "");
  }
  return "ended with status " + std::to_string(code);
}

ModuleProcess::ModuleProcess(const std::vector<std::string>& runArguments, EndHandler onEnd)
    : fOnEnd(std::move(onEnd)) {
  int beat[2];
  if (!g_unix_open_pipe(beat, FD_CLOEXEC, nullptr)) throw failure("cannot make a pipe: " + std::string(std::strerror(errno)));
  int control[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, control) != 0) {
    const std::string why = std::strerror(errno);
    ::close(beat[0]);
    ::close(beat[1]);
    throw failure("cannot make a socket pair: " + why);
  }
  // The file, then the argv[0] it goes by (G_SPAWN_FILE_AND_ARGV_ZERO).
  std::vector<std::string> args = {kOwnProgramFile, kProgramName, "run"};
  args.insert(args.end(), runArguments.begin(), runArguments.end());
  // These pointers lead into the strings of args, which must not change or go away before the
  // spawn; env and envp are tied the same way.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env;
  // Inherited copies of the two variables are dropped by prefix, so the child finds one value of
  // each: descriptor 3 for the beat, 4 for the control.
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, kHeartbeatVariable, std::strlen(kHeartbeatVariable)) != 0 &&
        std::strncmp(*e, kRunControlVariable, std::strlen(kRunControlVariable)) != 0)
      env.emplace_back(*e);
  env.push_back(std::string(kHeartbeatVariable) + "=" + std::to_string(kChildBeatFd));
  env.push_back(std::string(kRunControlVariable) + "=" + std::to_string(kChildControlFd));
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  const gint sourceFds[] = {beat[1], control[1]};
  const gint targetFds[] = {kChildBeatFd, kChildControlFd};
  GError* error = nullptr;
  GPid pid = 0;
  gint out = -1;
  const auto flags = static_cast<GSpawnFlags>(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_FILE_AND_ARGV_ZERO);
  // Only stdout gets a pipe from the spawn; the two other ends are mapped to 3 and 4. The service
  // closes its copies of them right after, whether or not the spawn worked, because a write end
  // kept here would stop OnBeat from ever seeing the end of the pipe.
  const gboolean ok = g_spawn_async_with_pipes_and_fds(nullptr, argv.data(), envp.data(), flags,
                                                        start_child, nullptr, -1, -1, -1, sourceFds, targetFds, 2, &pid,
                                                        nullptr, &out, nullptr, &error);
  ::close(beat[1]);
  ::close(control[1]);
  if (!ok) {
    ::close(beat[0]);
    ::close(control[0]);
    const std::string why = error ? error->message : "unknown error";
    g_clear_error(&error);
    throw failure("cannot start the modules' process: " + why);
  }
  // Set from both sides: a signal to the group must reach it however soon.
  ::setpgid(pid, pid);
  fPid = pid;
  fRunning = true;
  fStarted = g_get_monotonic_time();
  fBeatFd = beat[0];
  fOutFd = out;
  fControlFd = control[0];
  // A read in a handler must not block the main loop, so EAGAIN there just means waiting for the
  // next wake-up.
  g_unix_set_fd_nonblocking(fBeatFd, TRUE, nullptr);
  g_unix_set_fd_nonblocking(fOutFd, TRUE, nullptr);
  g_unix_set_fd_nonblocking(fControlFd, TRUE, nullptr);
  fControlSource =
      g_unix_fd_add(fControlFd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), OnControl, this);
  fBeatSource = g_unix_fd_add(fBeatFd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), OnBeat, this);
  fOutSource = g_unix_fd_add(fOutFd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), OnOutput, this);
  fExitSource = g_child_watch_add(fPid, OnExit, this);
}

ModuleProcess::~ModuleProcess() {
  if (fRunning) {
    ::kill(-fPid, SIGKILL);
    int status = 0;
    while (::waitpid(fPid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  for (guint source : {fBeatSource, fOutSource, fExitSource, fGraceSource, fControlSource, fAnswerSource})
    if (source != 0) g_source_remove(source);
  for (int fd : {fBeatFd, fOutFd, fControlFd})
    if (fd >= 0) ::close(fd);
}

// The leader alone gets SIGTERM, while SIGCONT goes to the group. With Stop(3000, 500) and no
// answer, everything is killed at 500 ms; an answer at 200 ms removes that timer and leaves the
// full 3000 ms. The default answer is never below grace, so it arms no second timer, and calling
// Stop again does not restart a running one.
void ModuleProcess::Stop(guint grace, guint answer) {
  if (!fRunning) return;
  fRequested = true;
  ::kill(fPid, SIGTERM);
  ::kill(-fPid, SIGCONT);
  if (fGraceSource == 0) fGraceSource = g_timeout_add(grace, OnGraceOver, this);
  if (!fLetGo && answer < grace && fAnswerSource == 0) fAnswerSource = g_timeout_add(answer, OnAnswerOver, this);
}

void ModuleProcess::Kill() {
  if (!fRunning) return;
  fRequested = true;
  // The modules too: the run may not be able to end them.
  ::kill(-fPid, SIGKILL);
}

void ModuleProcess::AskToLetGo(std::function<void()> onLetGo) {
  // With the answer given or the process ended there is nothing to wait for, so the handler runs
  // inside this call.
  if (fLetGo || !fRunning) {
    onLetGo();
    return;
  }
  // One handler waits at a time: a second request replaces the first one's, and the process's end
  // does not run it.
  fOnLetGo = std::move(onLetGo);
  const char request = kLetGoRequest;
  [[maybe_unused]] const ssize_t ignored = ::send(fControlFd, &request, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
}

gboolean ModuleProcess::OnGraceOver(gpointer self) {
  auto* p = static_cast<ModuleProcess*>(self);
  p->fGraceSource = 0;
  p->Kill();
  return G_SOURCE_REMOVE;
}

gboolean ModuleProcess::OnAnswerOver(gpointer self) {
  auto* p = static_cast<ModuleProcess*>(self);
  p->fAnswerSource = 0;
  if (!p->fLetGo) p->Kill();
  return G_SOURCE_REMOVE;
}

gboolean ModuleProcess::OnControl(gint fd, GIOCondition, gpointer self) {
  auto* p = static_cast<ModuleProcess*>(self);
  char buffer[64];
  const ssize_t n = ::read(fd, buffer, sizeof buffer);
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return G_SOURCE_CONTINUE;
  if (n <= 0) {
    p->fControlSource = 0;
    return G_SOURCE_REMOVE;
  }
  // The answer may stand anywhere among the bytes read and may come unasked; fLetGo then stays
  // true for good, so later answers change nothing.
  if (std::memchr(buffer, kLetGoAnswer, static_cast<size_t>(n)) != nullptr && !p->fLetGo) {
    p->fLetGo = true;
    if (p->fAnswerSource != 0) {
      g_source_remove(p->fAnswerSource);
      p->fAnswerSource = 0;
    }
    if (p->fOnLetGo) {
      // Moved to a local first, so the function stays alive even if it deletes this object.
      const std::function<void()> handler = std::move(p->fOnLetGo);
      p->fOnLetGo = nullptr;
      handler();
    }
  }
  return G_SOURCE_CONTINUE;
}

gboolean ModuleProcess::OnBeat(gint fd, GIOCondition, gpointer self) {
  auto* p = static_cast<ModuleProcess*>(self);
  char buffer[256];
  const ssize_t n = ::read(fd, buffer, sizeof buffer);
  if (n > 0) {
    // Zero in fLastBeat means no beat so far. The bytes' values are ignored and up to 256 count as
    // one beat: only the time matters.
    const bool first = p->fLastBeat == 0;
    p->fLastBeat = g_get_monotonic_time();
    if (first && p->fOnFirstBeat) {
      const std::function<void()> handler = std::move(p->fOnFirstBeat);
      p->fOnFirstBeat = nullptr;
      handler();
    }
    return G_SOURCE_CONTINUE;
  }
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return G_SOURCE_CONTINUE;
  p->fBeatSource = 0;
  return G_SOURCE_REMOVE;
}

gboolean ModuleProcess::OnOutput(gint fd, GIOCondition, gpointer self) {
  auto* p = static_cast<ModuleProcess*>(self);
  char buffer[512];
  const ssize_t n = ::read(fd, buffer, sizeof buffer);
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return G_SOURCE_CONTINUE;
  if (n <= 0) {
    p->fOutSource = 0;
    return G_SOURCE_REMOVE;
  }
  p->fLine.append(buffer, static_cast<size_t>(n));
  // Reads end anywhere, so a part of a line waits in fLine: "running pla" and then "sma" with its
  // line end give the module "plasma", substr(8) skipping "running ".
  for (size_t end; (end = p->fLine.find('\n')) != std::string::npos;) {
    const std::string line = p->fLine.substr(0, end);
    p->fLine.erase(0, end + 1);
    if (line.rfind("running ", 0) == 0) p->fModule = line.substr(8);
  }
  // A process that writes without end of line is not let to grow this.
  if (p->fLine.size() > 4096) p->fLine.clear();
  return G_SOURCE_CONTINUE;
}

void ModuleProcess::OnExit(GPid, gint status, gpointer self) {
  auto* p = static_cast<ModuleProcess*>(self);
  p->fExitSource = 0;
  p->fRunning = false;
  for (guint* source : {&p->fGraceSource, &p->fAnswerSource}) {
    if (*source != 0) g_source_remove(*source);
    *source = 0;
  }
  g_spawn_close_pid(p->fPid);
  // What it left in its group (modules it could not end) goes with it.
  ::kill(-p->fPid, SIGKILL);
  const Ending ending = Ending::Of(status, p->fRequested);
  // The handler may destroy this object: nothing of it is touched after.
  EndHandler handler = p->fOnEnd;
  handler(ending);
}

}  // namespace umbra
