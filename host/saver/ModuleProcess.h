// The modules' process: `umbra run --fullscreen …` started from this very
// program, so that a module that crashes or hangs takes only that process
// down. The service hears from it through three things: its end, its
// heartbeat (a byte a shown frame) and the "running NAME" lines of a random
// run.
#pragma once

#include <glib.h>
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace umbra {

class ModuleProcess {
 public:
  // How it ended: exit status, or the signal that ended it.
  struct Ending {
    bool signaled = false;
    int code = 0;  // exit status or signal number
    bool requested = false;  // Stop or Kill was called before it ended
    std::string Text() const;
  };
  using EndHandler = std::function<void(const Ending&)>;

  // Starts `umbra run ARGS…`; the handler runs in the main loop when it has
  // ended. Throws a HostError when it cannot be started.
  ModuleProcess(const std::vector<std::string>& runArguments, EndHandler onEnd);
  // Kills a process still running (use Stop first for the clean way).
  ~ModuleProcess();
  ModuleProcess(const ModuleProcess&) = delete;
  ModuleProcess& operator=(const ModuleProcess&) = delete;

  pid_t pid() const { return fPid; }
  bool Running() const { return fRunning; }
  // SIGTERM: the module stops and its settings are stored; SIGKILL if it is
  // still there after `grace` ms.
  void Stop(guint grace = 3000);
  void Kill();

  // Monotonic µs of the start and of the last beat (0 for none yet).
  gint64 started() const { return fStarted; }
  gint64 lastBeat() const { return fLastBeat; }
  // The module a random run last said it runs; empty before it says.
  const std::string& module() const { return fModule; }
  // Runs once, in the main loop, when the first beat comes.
  void OnFirstBeat(std::function<void()> handler) { fOnFirstBeat = std::move(handler); }

 private:
  static gboolean OnBeat(gint fd, GIOCondition condition, gpointer self);
  static gboolean OnOutput(gint fd, GIOCondition condition, gpointer self);
  static void OnExit(GPid pid, gint status, gpointer self);
  static gboolean OnGraceOver(gpointer self);

  pid_t fPid = -1;
  bool fRunning = false;
  bool fRequested = false;
  int fBeatFd = -1, fOutFd = -1;
  guint fBeatSource = 0, fOutSource = 0, fExitSource = 0, fGraceSource = 0;
  gint64 fStarted = 0, fLastBeat = 0;
  std::string fModule, fLine;
  EndHandler fOnEnd;
  std::function<void()> fOnFirstBeat;
};

}  // namespace umbra
