/*
 * Wraps a frame function so that calling it also writes a byte to an inherited descriptor, or
 * hands it back untouched when the variable holds no usable one.
 */
#include "saver/Heartbeat.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace umbra {

std::function<Canvas&(Canvas&)> with_heartbeat(std::function<Canvas&(Canvas&)> frame) {
  const char* text = std::getenv(kHeartbeatVariable);
  if (text == nullptr || *text == '\0') return frame;
  char* end = nullptr;
  const long fd = std::strtol(text, &end, 10);
  // Trailing characters, the standard streams (0 to 2) and descriptors that are not open are all
  // turned down.
  if (*end != '\0' || fd < 3 || fd > 65535 || ::fcntl(static_cast<int>(fd), F_GETFD) < 0) return frame;
  // A service that stops reading must not stall the run.
  ::fcntl(static_cast<int>(fd), F_SETFL, ::fcntl(static_cast<int>(fd), F_GETFL) | O_NONBLOCK);
  using Clock = std::chrono::steady_clock;
  return [fd = static_cast<int>(fd), frame = std::move(frame),
          last = Clock::time_point()](Canvas& view) mutable -> Canvas& {
    const Clock::time_point now = Clock::now();
    // Calls at 0, 100, 200 and 300 ms after a beat send only one more, at 300.
    if (now - last >= std::chrono::milliseconds(250)) {
      last = now;
      const char beat = '.';
      [[maybe_unused]] const ssize_t ignored = ::write(fd, &beat, 1);
    }
    return frame ? frame(view) : view;
  };
}

}  // namespace umbra
