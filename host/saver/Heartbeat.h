// How a module's process tells the saver service it still draws: a byte on
// a pipe whenever a frame reaches the screen, at most a few a second. The
// service hands the pipe's end down in an environment variable; a run
// started any other way has none and sends nothing.
#pragma once

#include <functional>

#include "Canvas.h"

namespace umbra {

// The environment variable that holds the pipe's file descriptor.
inline constexpr const char* kHeartbeatVariable = "UMBRA_SAVER_HEARTBEAT_FD";

// `frame` (what the display shows of the view; nothing for the view itself)
// with a beat sent on each call, when the variable names a pipe. Unchanged
// otherwise.
std::function<Canvas&(Canvas&)> with_heartbeat(std::function<Canvas&(Canvas&)> frame);

}  // namespace umbra
