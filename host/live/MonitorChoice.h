// Which monitors a full-screen run covers: all of them, or those named with
// --monitor, less those no view can be made for, and less the server's own
// monitors of outputs that monitors the user set cover.
#pragma once

#include <string>
#include <vector>

#include "live/Monitor.h"

namespace umbra {

// The monitors as a run sees them: a monitor the user set (xrandr
// --setmonitor: an ultra-wide screen split in two, two outputs joined in
// one) wins over every automatic one it overlaps, which is left out, with a
// line in `leftOut` when given ("monitor screen 3840x1080+0+0 is left out:
// LEFT and RIGHT, set with xrandr --setmonitor, overlap it"). The order is
// kept.
std::vector<Monitor> prefer_set_monitors(const std::vector<Monitor>& all, std::vector<std::string>* leftOut = nullptr);

// The names of the monitors `wanted` gives, each by name or by its number
// in the list prefer_set_monitors makes (from 0), in the order given, each
// once. A usage error in one
// line that lists the monitors when one of them names none.
std::vector<std::string> monitor_names(const std::vector<Monitor>& all, const std::vector<std::string>& wanted);

// The monitors of `all` that are among `names` (every one when `names` is
// empty), kept by prefer_set_monitors, and whose size a view can have; each
// of the others that is named or unnamed adds a line to `skipped`
// ("monitor LEFT is 0x1080; skipped: …").
std::vector<Monitor> covered_monitors(const std::vector<Monitor>& all, const std::vector<std::string>& names,
                                      std::vector<std::string>* skipped);

}  // namespace umbra
