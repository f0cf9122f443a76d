// The X11 driver's entry in the driver table (live/drivers/): the one
// header of live/x11/ that is included outside it.
#pragma once

#include <memory>
#include <string>

#include "live/LiveBackend.h"

namespace umbra {

// Empty when $DISPLAY names a display; else what is missing.
std::string probe_x11();

// Connects to $DISPLAY, to see that it can be. Throws the no-display
// HostError (status 1) when it cannot.
std::unique_ptr<LiveBackend> open_x11_backend();

}  // namespace umbra
