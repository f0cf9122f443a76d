#include "saver/RunControl.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

namespace umbra {

std::optional<RunControl> RunControl::FromEnvironment() {
  const char* text = std::getenv(kRunControlVariable);
  if (text == nullptr || *text == '\0') return std::nullopt;
  char* end = nullptr;
  const long fd = std::strtol(text, &end, 10);
  ::unsetenv(kRunControlVariable);
  if (*end != '\0' || fd < 3 || fd > 65535) return std::nullopt;
  const int flags = ::fcntl(static_cast<int>(fd), F_GETFD);
  if (flags < 0) return std::nullopt;
  ::fcntl(static_cast<int>(fd), F_SETFD, flags | FD_CLOEXEC);
  ::fcntl(static_cast<int>(fd), F_SETFL, ::fcntl(static_cast<int>(fd), F_GETFL) | O_NONBLOCK);
  return RunControl(static_cast<int>(fd));
}

bool RunControl::TakeRequest() {
  char bytes[16];
  bool asked = false;
  // At the end of the stream the service has gone, and the run ends with
  // it (its parent-death signal).
  for (;;) {
    const ssize_t n = ::read(fFd, bytes, sizeof bytes);
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) asked = asked || bytes[i] == kLetGoRequest;
  }
  return asked;
}

void RunControl::Answer() {
  const char answer = kLetGoAnswer;
  // A service that has gone hears nothing: no SIGPIPE for that.
  [[maybe_unused]] const ssize_t ignored = ::send(fFd, &answer, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
}

}  // namespace umbra
