// The modules' process: `umbra run --fullscreen …` started from this very
// program, in a process group of its own, so that a module that crashes or
// hangs takes only that process down. The service hears from it through
// four things: its end, its heartbeat (a byte a shown frame, sent by the
// module processes), the "running NAME" lines of a random run, and its own
// answer on the control socket once it has let go of the keyboard and the
// pointer (saver/RunControl.h).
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
    // From waitpid's status.
    static Ending Of(int waitStatus, bool requested);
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
  // SIGTERM (and SIGCONT, for a process that was stopped): the modules end
  // the clean way; SIGKILL to the whole group if it is still there after
  // `grace` ms, or after `answer` ms when the run has not said by then that
  // it let go of the keyboard and the pointer: a run that cannot answer
  // (stopped, hung) must not keep the desktop from the person.
  void Stop(guint grace = 3000, guint answer = G_MAXUINT);
  // SIGKILL to the whole group.
  void Kill();
  // Asks the run to let go of the keyboard and the pointer for good;
  // `onLetGo` runs in the main loop once it has said it has (at once if it
  // has already).
  void AskToLetGo(std::function<void()> onLetGo);
  bool LetGo() const { return fLetGo; }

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
  static gboolean OnControl(gint fd, GIOCondition condition, gpointer self);
  static gboolean OnAnswerOver(gpointer self);

  pid_t fPid = -1;
  bool fRunning = false;
  bool fRequested = false;
  bool fLetGo = false;  // the run has said it holds neither keyboard nor pointer
  int fBeatFd = -1, fOutFd = -1, fControlFd = -1;
  guint fBeatSource = 0, fOutSource = 0, fExitSource = 0, fGraceSource = 0, fControlSource = 0, fAnswerSource = 0;
  gint64 fStarted = 0, fLastBeat = 0;
  std::string fModule, fLine;
  EndHandler fOnEnd;
  std::function<void()> fOnFirstBeat;
  std::function<void()> fOnLetGo;
};

}  // namespace umbra
