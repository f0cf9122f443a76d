#include "live/sdl/X11WakeupErrors.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>

namespace umbra {

namespace {

XErrorHandler gPrevious = nullptr;

int on_x_error(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
  return gPrevious != nullptr ? gPrevious(display, error) : 0;
}

}  // namespace

void ignore_wakeups_to_gone_windows() {
  // Once: a second window must not chain the handler to itself.
  static const bool installed = [] {
    gPrevious = XSetErrorHandler(on_x_error);
    return true;
  }();
  (void)installed;
}

}  // namespace umbra
