// A window run's window on Wayland: SDL's, through its Wayland driver. SDL
// tells a compositor that went away as it tells a window closed (a quit),
// which would end the run as if the user had closed it, status 0; this
// tells the two apart.
#pragma once

#include "live/sdl/LiveWindow.h"

namespace umbra {

class WaylandWindow final : public LiveWindow {
 public:
  explicit WaylandWindow(const Options& options) : LiveWindow(options) {}

  // As LiveWindow's; throws the CompositorFailure (status 1) when a quit
  // came because SDL's connection failed: the compositor went away, or
  // reported a protocol error.
  void Pump(bigtime_t wait, DisplayEvents* events) override;
};

}  // namespace umbra
