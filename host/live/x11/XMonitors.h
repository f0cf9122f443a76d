// The monitors of an X screen: RandR 1.5 monitors (which include the ones
// defined with `xrandr --setmonitor`), else Xinerama's screens, else the
// screen itself as one monitor.
#pragma once

#include <vector>

#include "live/Monitor.h"

struct _XDisplay;

namespace umbra {

// In the server's order; never empty.
std::vector<Monitor> list_monitors(_XDisplay* display);

// The monitor that holds the point (the first one where several overlap),
// or nothing.
const Monitor* monitor_at(const std::vector<Monitor>& monitors, int32 x, int32 y);

}  // namespace umbra
