// How the saver service and the full-screen run it started speak of the
// keyboard and the pointer: a socket whose end the run finds in an
// environment variable. The service asks the run to let go of them for good
// (a locker is about to take the screen); the run answers once it holds
// neither, asked or not (its end lets go too). An answer is the run's own
// word that it is alive: its module processes cannot give it.
#pragma once

#include <optional>

namespace umbra {

inline constexpr const char* kRunControlVariable = "UMBRA_SAVER_CONTROL_FD";
// The bytes on the socket.
inline constexpr char kLetGoRequest = 'g';
inline constexpr char kLetGoAnswer = 'r';

// The run's end of it.
class RunControl {
 public:
  // The socket the variable names, taken out of the environment so that
  // the module processes do not inherit it; nothing for a run started
  // another way.
  static std::optional<RunControl> FromEnvironment();

  // Readable when the service has written.
  int fd() const { return fFd; }
  // Reads what came, without waiting: true when it asks to let go.
  bool TakeRequest();
  // Says the keyboard and the pointer are let go.
  void Answer();

 private:
  explicit RunControl(int fd) : fFd(fd) {}
  int fFd = -1;
};

}  // namespace umbra
