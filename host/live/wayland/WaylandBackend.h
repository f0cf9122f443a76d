// The Wayland driver's entry in the driver table (live/drivers/): the one
// header of live/wayland/ that is included outside it.
#pragma once

#include <memory>
#include <string>

#include "live/LiveBackend.h"

namespace umbra {

// What it serves; the table gives the rest of a Wayland session that runs
// X programs beside (XWayland) to X11.
constexpr unsigned kWaylandServes =
    LiveNeed::kWindow | LiveNeed::kDesk | LiveNeed::kOutputCover | LiveNeed::kMonitors | LiveNeed::kDisplay |
    LiveNeed::kSaverSession;

// Empty when $WAYLAND_DISPLAY names a compositor; else what is missing.
std::string probe_wayland();

// Connects to the compositor, to see that it can be. Throws the no-display
// HostError (status 1) when it cannot.
std::unique_ptr<LiveBackend> open_wayland_backend();

}  // namespace umbra
