// The desktop as the outputs show it before a full-screen run covers them,
// through wlr-screencopy where the compositor offers it: the picture that
// Melt, the erasers and the fade start from.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "Canvas.h"
#include "live/wayland/WaylandClient.h"

namespace umbra {

// Every output's picture at its place on the desktop (black between and
// where one could not be copied); nothing when the compositor offers no
// screencopy or copied no output. `stop` ends it early (nothing then).
std::optional<Canvas> capture_outputs(WaylandClient& client, const std::function<bool()>& stop);

}  // namespace umbra
