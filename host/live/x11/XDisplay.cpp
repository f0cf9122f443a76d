/*
 * Ties an X connection to an object's lifetime: construction opens it or throws the one-line
 * failure, destruction closes it. An empty $DISPLAY counts as unset. require_display opens a
 * connection and drops it at once, purely as a test.
 */
#include "live/x11/XDisplay.h"

#include <X11/Xlib.h>

#include <cstdlib>

#include "base/HostError.h"

namespace umbra {

std::string no_display_message(const std::string& why) {
  return "no display to show a window on (" + why +
         "); to draw into a file instead, use `umbra render MODULE -o FILE`";
}

XDisplay::XDisplay() {
  const char* name = std::getenv("DISPLAY");
  if (name == nullptr || *name == '\0') throw failure(no_display_message("$DISPLAY is not set"));
  fDisplay = XOpenDisplay(name);
  if (fDisplay == nullptr) throw failure(no_display_message(std::string("cannot open display ") + name));
}

XDisplay::~XDisplay() {
  if (fDisplay) XCloseDisplay(fDisplay);
}

void require_display() { XDisplay display; }

}  // namespace umbra
