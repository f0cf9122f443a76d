// The session's locker: `lock_command` run in a process group of its own,
// so that a locker that is a script ends with everything it started.
#pragma once

#include <glib.h>
#include <sys/types.h>

#include <functional>
#include <string>

#include "saver/ModuleProcess.h"

namespace umbra {

class Locker {
 public:
  // Why `command` cannot be run, in a few words ("no program named X on
  // PATH"); empty when it can.
  static std::string CommandProblem(const std::string& command);

  using EndHandler = std::function<void(const ModuleProcess::Ending&)>;
  // Starts it; the handler runs in the main loop once it has ended. Throws
  // a HostError (naming the command) when it cannot be started.
  Locker(const std::string& command, EndHandler onEnd);
  // A locker still running is ended (its whole group).
  ~Locker();
  Locker(const Locker&) = delete;
  Locker& operator=(const Locker&) = delete;

  pid_t pid() const { return fPid; }
  // Its program's own name: "i3lock".
  const std::string& name() const { return fName; }
  bool Running() const { return fRunning; }
  gint64 started() const { return fStarted; }
  // SIGTERM to its group, SIGKILL a second later if it is still there.
  void End();
  // Lets it go on alone, as the service ends: the screen stays locked.
  void Leave();

 private:
  static void OnExit(GPid pid, gint status, gpointer self);
  static gboolean OnGraceOver(gpointer self);

  pid_t fPid = -1;
  std::string fName;
  bool fRunning = false;
  bool fRequested = false;
  gint64 fStarted = 0;
  guint fExitSource = 0, fGraceSource = 0;
  EndHandler fOnEnd;
};

}  // namespace umbra
