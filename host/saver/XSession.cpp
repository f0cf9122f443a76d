/*
 * Holds one connection to the X server and uses it to read the idle time, cover the root window in
 * black and switch the monitors' power. ShowCover notes where the pointer stands, and TakeInput
 * measures motion against that point while the cover is up. A broken connection reaches the
 * owner's callback through a pointer shared by the whole file, so only one XSession may live at a
 * time.
 */
#include "saver/XSession.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/dpms.h>
#include <X11/extensions/scrnsaver.h>

#include <cstdlib>

#include "base/HostError.h"

namespace umbra {

namespace {

// Xlib calls this and then ends the program: there is one connection, so
// one handler.
std::function<void()>* gOnGone = nullptr;

// Leaves by _Exit, so no destructor or atexit handler runs and tries to use the broken connection.
int on_io_error(Display*) {
  if (gOnGone) (*gOnGone)();
  std::_Exit(0);
}

// The same slack as a full-screen run's.
constexpr int kPointerSlack = 5;

}  // namespace

XSession::XSession(std::function<void()> onGone) {
  const char* name = std::getenv("DISPLAY");
  if (name == nullptr || *name == '\0') throw failure("no X display (DISPLAY is not set)");
  fDisplay = XOpenDisplay(name);
  if (fDisplay == nullptr) throw failure(std::string("cannot open the X display ") + name);
  int event = 0, error = 0;
  // A constructor that throws gets no destructor call, so the display is closed here by hand.
  if (!XScreenSaverQueryExtension(fDisplay, &event, &error)) {
    XCloseDisplay(fDisplay);
    fDisplay = nullptr;
    throw failure(std::string("the X server of ") + name + " has no MIT-SCREEN-SAVER extension: no idle time to wait for");
  }
  fDpms = DPMSQueryExtension(fDisplay, &event, &error) && DPMSCapable(fDisplay);
  gOnGone = new std::function<void()>(std::move(onGone));
  XSetIOErrorHandler(on_io_error);
}

XSession::~XSession() {
  if (fDisplay) {
    HideCover();
    XCloseDisplay(fDisplay);
  }
  XSetIOErrorHandler(nullptr);
  delete gOnGone;
  gOnGone = nullptr;
}

int XSession::fd() const { return ConnectionNumber(fDisplay); }

int64_t XSession::IdleMillis() {
  XScreenSaverInfo info{};
  // A failed query counts as input just now, so a caller waiting for idle time sees none.
  if (!XScreenSaverQueryInfo(fDisplay, DefaultRootWindow(fDisplay), &info)) return 0;
  return static_cast<int64_t>(info.idle);
}

void XSession::ShowCover() {
  if (fCover != 0) return;
  const int screen = DefaultScreen(fDisplay);
  const Window root = RootWindow(fDisplay, screen);
  XWindowAttributes rootAttributes;
  XGetWindowAttributes(fDisplay, root, &rootAttributes);
  XSetWindowAttributes a{};
  // Keeps the window manager from placing, framing or restacking the cover.
  a.override_redirect = True;
  a.background_pixel = BlackPixel(fDisplay, screen);
  a.event_mask = KeyPressMask | ButtonPressMask | PointerMotionMask;
  fCover = XCreateWindow(fDisplay, root, 0, 0, static_cast<unsigned>(rootAttributes.width),
                         static_cast<unsigned>(rootAttributes.height), 0, CopyFromParent, InputOutput,
                         CopyFromParent, CWOverrideRedirect | CWBackPixel | CWEventMask, &a);
  XStoreName(fDisplay, fCover, "Umbra: black screen");
  // An invisible pointer over the black.
  static const char empty[1] = {0};
  const Pixmap blank = XCreateBitmapFromData(fDisplay, fCover, empty, 1, 1);
  XColor black{};
  // The bitmap serves as both shape and mask; its one bit is 0, and a pixel masked out is not
  // drawn.
  const Cursor cursor = XCreatePixmapCursor(fDisplay, blank, blank, &black, &black, 0, 0);
  XDefineCursor(fDisplay, fCover, cursor);
  XFreeCursor(fDisplay, cursor);
  XFreePixmap(fDisplay, blank);
  // Mapping comes before the grabs, because the server refuses a grab for a window that is not
  // viewable.
  XMapRaised(fDisplay, fCover);
  XGrabKeyboard(fDisplay, fCover, True, GrabModeAsync, GrabModeAsync, CurrentTime);
  XGrabPointer(fDisplay, fCover, True, ButtonPressMask | PointerMotionMask, GrabModeAsync, GrabModeAsync, None, None,
               CurrentTime);
  Window rootReturn, child;
  int wx, wy;
  unsigned mask;
  // False when the pointer is on another screen; TakeInput then takes its starting point from the
  // first motion event.
  fHavePointer = XQueryPointer(fDisplay, root, &rootReturn, &child, &fPointerX, &fPointerY, &wx, &wy, &mask);
  XFlush(fDisplay);
}

void XSession::HideCover() {
  if (fCover == 0) return;
  XUngrabPointer(fDisplay, CurrentTime);
  XUngrabKeyboard(fDisplay, CurrentTime);
  XDestroyWindow(fDisplay, fCover);
  fCover = 0;
  XFlush(fDisplay);
}

bool XSession::TakeInput() {
  bool input = false;
  while (XPending(fDisplay) > 0) {
    XEvent e;
    XNextEvent(fDisplay, &e);
    // Without a cover the events are still read and dropped, or the descriptor would stay
    // readable.
    if (fCover == 0) continue;
    if (e.type == KeyPress || e.type == ButtonPress) input = true;
    if (e.type == MotionNotify) {
      if (!fHavePointer) {
        fHavePointer = true;
        fPointerX = e.xmotion.x_root;
        fPointerY = e.xmotion.y_root;
      }
      const int dx = e.xmotion.x_root - fPointerX, dy = e.xmotion.y_root - fPointerY;
      // Measured from the starting point, not the last event, so slow drift adds up. A move of 3
      // and 4 pixels gives 25, which is not over 25; 4 and 4 give 32 and count as input.
      if (dx * dx + dy * dy > kPointerSlack * kPointerSlack) input = true;
    }
  }
  return input;
}

void XSession::MonitorsOff() {
  // A second call would read back the enabled state the first one forced and lose the user's own.
  if (!fDpms || fMonitorsOff) return;
  CARD16 level = 0;
  BOOL enabled = False;
  DPMSInfo(fDisplay, &level, &enabled);
  // Forcing a level needs DPMS on; the user's choice comes back after.
  fDpmsWasEnabled = enabled;
  fMonitorsOff = true;
  DPMSEnable(fDisplay);
  DPMSForceLevel(fDisplay, DPMSModeOff);
  XFlush(fDisplay);
}

void XSession::MonitorsOn() {
  if (!fDpms || !fMonitorsOff) return;
  fMonitorsOff = false;
  DPMSForceLevel(fDisplay, DPMSModeOn);
  // Comes after the level is forced, since that needs DPMS still on.
  if (!fDpmsWasEnabled) DPMSDisable(fDisplay);
  XFlush(fDisplay);
}

}  // namespace umbra
