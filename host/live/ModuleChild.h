// One monitor's module in a process of its own: `umbra run MODULE
// --window-id ID …` started from this very program, drawing into the window
// that covers its monitor. A module that crashes takes only its process
// down; the modules' process-wide state (clock, screen picture, statics) is
// each one's own.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace umbra {

// The variable that hands the child its piece of the desktop: the number
// of the descriptor it inherited holding the PNG to start from
// (PrivatePicture), or empty for the built-in picture. Read (and then
// unset) by the run command of a --window-id run.
constexpr const char* kScreenPieceVariable = "UMBRA_SCREEN_PIECE";

class ModuleChild {
 public:
  // Starts `umbra ARGS…` with a descriptor of its own for `screenPiece`
  // (none when -1), named in kScreenPieceVariable. It ends when this
  // process does. Throws a HostError (status 1) when it cannot.
  ModuleChild(const std::vector<std::string>& args, int screenPiece);
  // Kills it if it still runs, and waits for its end.
  ~ModuleChild();
  ModuleChild(const ModuleChild&) = delete;
  ModuleChild& operator=(const ModuleChild&) = delete;

  // SIGTERM: the clean way. Asked for, its end is nobody's failure.
  void Stop();
  void Kill();
  bool Requested() const { return fRequested; }
  // True once it has ended (without waiting).
  bool Ended();
  // How it ended: 0 for a clean end; the exit status; 128 + the signal.
  int Status() const { return fStatus; }
  // Ended by a signal: it could say nothing itself.
  bool Signaled() const { return fSignal != 0; }
  // "ended with status 1", "ended by signal 11 (Segmentation fault)".
  std::string EndingText() const;
  // Readable once the process has ended, for a wait that should end then;
  // -1 where the system cannot say (the caller then looks now and then).
  int EndFd() const { return fEndFd; }

 private:
  pid_t fPid = -1;
  int fEndFd = -1;
  bool fEnded = false;
  bool fRequested = false;
  int fStatus = 0;
  int fSignal = 0;
};

}  // namespace umbra
