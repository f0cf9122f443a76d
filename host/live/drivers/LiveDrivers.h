// The one table of live drivers, one a kind of desktop session, and the
// choice among them: the session's own ($WAYLAND_DISPLAY before $DISPLAY),
// unless --backend or $UMBRA_BACKEND names one. Every command that shows
// something live gets its backend here, and nowhere else is a driver
// named.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "live/LiveBackend.h"

namespace umbra {

// The variable that forces a backend; --backend sets it, so that the
// processes a run starts (a full-screen run's modules, the saver's) use
// the same one.
constexpr const char* kBackendVariable = "UMBRA_BACKEND";

struct LiveDriver {
  const char* name;     // "x11", as --backend names it
  const char* kind;     // "X11", as a message names the session
  unsigned serves;      // the LiveNeeds it meets so far
  // Empty when this session has the driver's display; else what is
  // missing, in a few words ("$DISPLAY is not set").
  std::string (*probe)();
  // Connects. Throws a HostError (status 1) in one line naming the cause.
  std::unique_ptr<LiveBackend> (*open)();
};

// In the order a session is probed.
const std::vector<LiveDriver>& live_drivers();

// "x11 or wayland", for messages.
std::string live_driver_names();

// Forces the backend `name` for this process and those it starts; a usage
// error in one line when no driver has that name.
void force_live_backend(const std::string& name);

// The driver this session uses for `need`: the forced one, else the first
// whose probe finds its display and that meets the need (a session with
// X programs beside, XWayland, is served by X11 where Wayland does not
// serve the need yet). Throws a HostError (status 1) in one line that
// names what is missing and points to `umbra render`, which needs no
// display.
const LiveDriver& choose_live_driver(LiveNeed need);

// The session's own driver: the first whose probe finds its display,
// whatever it serves; null when none does.
const LiveDriver* session_driver();

// choose_live_driver(need), connected.
std::unique_ptr<LiveBackend> open_live_backend(LiveNeed need);

}  // namespace umbra
