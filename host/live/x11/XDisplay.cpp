#include "live/x11/XDisplay.h"

#include <X11/Xlib.h>

#include <cstdlib>

#include "base/HostError.h"
#include "live/DisplayLost.h"
#include "live/NoDisplay.h"

namespace umbra {

namespace {

// Xlib's own word on a broken connection is several lines and the end of
// the program; a connection of ours says it in one line, as a failure of
// the run, once its owner looks (its exit handler returns).
int quiet_io_error(Display*) { return 0; }

}  // namespace

XDisplay::XDisplay() {
  const char* name = std::getenv("DISPLAY");
  if (name == nullptr || *name == '\0') throw failure(no_display_message("$DISPLAY is not set"));
  fDisplay = XOpenDisplay(name);
  if (fDisplay == nullptr) throw failure(no_display_message(std::string("cannot open display ") + name));
  XSetIOErrorExitHandler(
      fDisplay, [](Display*, void* self) { static_cast<XDisplay*>(self)->fLost = true; }, this);
  // In place of Xlib's default only: a saver's session has a handler of
  // its own, which ends the saver.
  const XIOErrorHandler before = XSetIOErrorHandler(nullptr);
  const XIOErrorHandler standard = XSetIOErrorHandler(before);
  if (before == standard) XSetIOErrorHandler(quiet_io_error);
}

XDisplay::~XDisplay() {
  if (fDisplay) XCloseDisplay(fDisplay);
}

void XDisplay::ThrowIfLost() const {
  if (fLost) throw DisplayLost("the X server went away");
}

}  // namespace umbra
