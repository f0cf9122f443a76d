/*
 * Sets the caller's reason, as given, into a fixed message suggesting a file.
 */
#include "live/NoDisplay.h"

namespace umbra {

std::string no_display_message(const std::string& why) {
  return "no display to show a window on (" + why +
         "); to draw into a file instead, use `umbra render MODULE -o FILE`";
}

}  // namespace umbra
