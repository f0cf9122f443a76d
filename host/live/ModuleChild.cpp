#include "live/ModuleChild.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/HostError.h"
#include "base/ProgramPlace.h"

extern char** environ;

namespace umbra {

ModuleChild::ModuleChild(const std::vector<std::string>& args, int screenPiece) {
  // Everything the new process needs is made before the fork: after it,
  // only calls that are safe there.
  std::vector<std::string> argStrings = {kProgramName};
  argStrings.insert(argStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argStrings) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string prefix = std::string(kScreenPieceVariable) + "=";
  std::vector<std::string> envStrings;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, prefix.c_str(), prefix.size()) != 0) envStrings.emplace_back(*e);
  // Under the number it has here: one that is free of whatever else the
  // child inherits (the saver's heartbeat pipe).
  envStrings.push_back(prefix + (screenPiece >= 0 ? std::to_string(screenPiece) : std::string()));
  std::vector<char*> envp;
  for (std::string& e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);
  const pid_t parent = ::getpid();

  fPid = ::fork();
  if (fPid < 0) throw failure(std::string("cannot start a module's process: ") + std::strerror(errno));
  if (fPid == 0) {
    // A run that is killed outright takes its modules with it; they store
    // nothing, so nothing is lost.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(1);
    // The run's own handlers are not the child's: it installs its own.
    ::signal(SIGPIPE, SIG_DFL);
    // Its piece, close-on-exec here, stays open in this one.
    if (screenPiece >= 0 && ::fcntl(screenPiece, F_SETFD, 0) != 0) ::_exit(127);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(kOwnProgramFile, argv.data(), envp.data());
    ::_exit(127);
  }
  // Not reaped before this, so the id is still this child's.
  fEndFd = static_cast<int>(::syscall(SYS_pidfd_open, fPid, 0));
}

ModuleChild::~ModuleChild() {
  if (!Ended()) {
    ::kill(fPid, SIGKILL);
    int status = 0;
    while (::waitpid(fPid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  if (fEndFd >= 0) ::close(fEndFd);
}

void ModuleChild::Stop() {
  if (Ended()) return;
  fRequested = true;
  ::kill(fPid, SIGTERM);
}

void ModuleChild::Kill() {
  if (Ended()) return;
  fRequested = true;
  ::kill(fPid, SIGKILL);
}

bool ModuleChild::Ended() {
  if (fEnded) return true;
  int status = 0;
  pid_t got;
  while ((got = ::waitpid(fPid, &status, WNOHANG)) < 0 && errno == EINTR) {
  }
  if (got != fPid) return false;
  fEnded = true;
  if (WIFSIGNALED(status)) {
    fSignal = WTERMSIG(status);
    fStatus = 128 + fSignal;
  } else {
    fStatus = WEXITSTATUS(status);
  }
  return true;
}

std::string ModuleChild::EndingText() const {
  if (fSignal != 0) {
    const char* name = sigdescr_np(fSignal);
    return "ended by signal " + std::to_string(fSignal) + (name ? " (" + std::string(name) + ")" : "");
  }
  return "ended with status " + std::to_string(fStatus);
}

}  // namespace umbra
