// Which monitors a full-screen run covers: all of them, or those named with
// --monitor, less those no view can be made for.
#pragma once

#include <string>
#include <vector>

#include "live/Monitor.h"

namespace umbra {

// The names of the monitors `wanted` gives, each by name or by its number
// in the list (from 0), in the order given, each once. A usage error in one
// line that lists the monitors when one of them names none.
std::vector<std::string> monitor_names(const std::vector<Monitor>& all, const std::vector<std::string>& wanted);

// The monitors of `all` that are among `names` (every one when `names` is
// empty) and whose size a view can have; each of the others that is named
// or unnamed adds a line to `skipped` ("monitor LEFT is 0x1080; skipped: …").
std::vector<Monitor> covered_monitors(const std::vector<Monitor>& all, const std::vector<std::string>& names,
                                      std::vector<std::string>* skipped);

}  // namespace umbra
