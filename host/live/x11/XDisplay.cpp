#include "live/x11/XDisplay.h"

#include <X11/Xlib.h>

#include <cstdlib>

#include "base/HostError.h"
#include "live/NoDisplay.h"

namespace umbra {

XDisplay::XDisplay() {
  const char* name = std::getenv("DISPLAY");
  if (name == nullptr || *name == '\0') throw failure(no_display_message("$DISPLAY is not set"));
  fDisplay = XOpenDisplay(name);
  if (fDisplay == nullptr) throw failure(no_display_message(std::string("cannot open display ") + name));
}

XDisplay::~XDisplay() {
  if (fDisplay) XCloseDisplay(fDisplay);
}

}  // namespace umbra
