// The one-line failure of a live command that finds nothing to show on.
#pragma once

#include <string>

namespace umbra {

// "no display to show a window on (WHY); to draw into a file instead, use
// `umbra render MODULE -o FILE`".
std::string no_display_message(const std::string& why);

}  // namespace umbra
