/*
 * Refuses a full-screen run at construction when the compositor lacks a global it needs, then
 * lists the outputs and passes layout changes on. Once a pump has met a CompositorFailure, fFailed
 * stays set: Monitors returns an empty list and Pump only sleeps, no longer touching the client.
 */
#include "live/wayland/WaylandDesk.h"

#include <poll.h>

#include <vector>

#include "base/HostError.h"
#include "base/TerminationSignals.h"

namespace umbra {

std::string no_layer_shell_message(const std::string& what) {
  return what + " needs the Wayland compositor's layer-shell (zwlr_layer_shell_v1), which it does not offer; "
                "window runs (`umbra run MODULE`), `umbra render` and the gallery still work";
}

WaylandDesk::WaylandDesk() {
  if (!fClient.layerShell()) throw failure(no_layer_shell_message("a full-screen run"));
  // Said once here, not by every output's module process.
  const auto lacks = [](const char* global) {
    return failure(std::string("a full-screen run needs the Wayland compositor's ") + global +
                   ", which it does not offer");
  };
  if (!fClient.compositor()) throw lacks("wl_compositor");
  if (!fClient.shm()) throw lacks("wl_shm");
}

std::vector<Monitor> WaylandDesk::Monitors() { return fFailed ? std::vector<Monitor>{} : fClient.Monitors(); }

// Counts up before returning, so the first cover is number 1.
unsigned long WaylandDesk::Cover(const Monitor&, const std::string&) { return ++fCovers; }

std::vector<std::string> WaylandDesk::CoverOptions(unsigned long, const Monitor& monitor) const {
  return {"--output", monitor.name};
}

void WaylandDesk::Pump(bigtime_t wait, std::span<const int> alsoWake, DeskEvents* events) {
  if (fFailed) {
    std::vector<pollfd> fds;
    if (TerminationSignals::WakeFd() >= 0) fds.push_back({TerminationSignals::WakeFd(), POLLIN, 0});
    for (int fd : alsoWake)
      if (fd >= 0) fds.push_back({fd, POLLIN, 0});
    // The wait is in microseconds: 2500000 becomes 2 seconds and 500000000 nanoseconds.
    const timespec ts{static_cast<time_t>(wait / 1000000), static_cast<long>(wait % 1000000) * 1000};
    ::ppoll(fds.data(), fds.size(), &ts, nullptr);
    return;
  }
  try {
    fClient.Pump(wait, alsoWake);
  } catch (const CompositorFailure&) {
    // Set before the rethrow, so a caller that catches the failure and pumps again gets the plain
    // wait above.
    fFailed = true;
    throw;
  }
  if (fClient.TakeOutputsChanged()) events->layout = true;
}

}  // namespace umbra
