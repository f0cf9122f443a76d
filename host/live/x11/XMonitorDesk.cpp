#include "live/x11/XMonitorDesk.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <poll.h>

#include <algorithm>

#include "base/HostError.h"
#include "base/TerminationSignals.h"
#include "live/x11/XMonitors.h"

namespace umbra {

XMonitorDesk::XMonitorDesk() {
  Display* d = fDisplay.get();
  const Window root = DefaultRootWindow(d);
  int errorBase = 0;
  if (XRRQueryExtension(d, &fRandrEvents, &errorBase)) {
    XRRSelectInput(d, root, RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
  } else {
    fRandrEvents = -1;
  }
  // An invisible pointer over the modules.
  static const char empty[1] = {0};
  const Pixmap blank = XCreateBitmapFromData(d, root, empty, 1, 1);
  XColor black{};
  fBlankCursor = XCreatePixmapCursor(d, blank, blank, &black, &black, 0, 0);
  XFreePixmap(d, blank);
  Window rootReturn, child;
  int wx, wy;
  unsigned mask;
  int x = 0, y = 0;
  if (XQueryPointer(d, root, &rootReturn, &child, &x, &y, &wx, &wy, &mask)) fSlack.Start(x, y);
  XFlush(d);
}

XMonitorDesk::~XMonitorDesk() {
  Display* d = fDisplay.get();
  if (fPointer) XUngrabPointer(d, CurrentTime);
  if (fKeyboard) XUngrabKeyboard(d, CurrentTime);
  for (unsigned long w : fWindows) XDestroyWindow(d, w);
  if (fBlankCursor) XFreeCursor(d, fBlankCursor);
  XSync(d, False);
}

std::vector<Monitor> XMonitorDesk::Monitors() { return list_monitors(fDisplay.get()); }

unsigned long XMonitorDesk::Cover(const Monitor& m, const std::string& title) {
  Display* d = fDisplay.get();
  const int screen = DefaultScreen(d);
  XSetWindowAttributes a{};
  a.override_redirect = True;
  // No background: until its module's first picture the monitor goes on
  // showing the desktop, which the picture then fades from.
  a.background_pixmap = None;
  a.event_mask = KeyPressMask | ButtonPressMask | PointerMotionMask;
  a.cursor = fBlankCursor;
  const Window w = XCreateWindow(d, RootWindow(d, screen), m.x, m.y, static_cast<unsigned>(m.width),
                                 static_cast<unsigned>(m.height), 0, CopyFromParent, InputOutput, CopyFromParent,
                                 CWOverrideRedirect | CWBackPixmap | CWEventMask | CWCursor, &a);
  if (w == 0) throw failure("cannot open a window over monitor " + m.name);
  XStoreName(d, w, title.c_str());
  XClassHint hint{const_cast<char*>("umbra"), const_cast<char*>("Umbra")};
  XSetClassHint(d, w, &hint);
  XMapRaised(d, w);
  fWindows.push_back(w);
  Grab();
  // Mapped before the module's process looks for it.
  XSync(d, False);
  return w;
}

void XMonitorDesk::Retitle(unsigned long window, const std::string& title) {
  XStoreName(fDisplay.get(), window, title.c_str());
  XFlush(fDisplay.get());
}

void XMonitorDesk::Uncover(unsigned long window) {
  const auto found = std::find(fWindows.begin(), fWindows.end(), window);
  if (found == fWindows.end()) return;
  fWindows.erase(found);
  XDestroyWindow(fDisplay.get(), window);
  XFlush(fDisplay.get());
}

void XMonitorDesk::Release() {
  Display* d = fDisplay.get();
  fReleased = true;
  // Both at once, whether they were taken or not (a grab asked for may
  // have been given after all); done at the server before this returns, so
  // that whoever is told next can take them.
  XUngrabPointer(d, CurrentTime);
  XUngrabKeyboard(d, CurrentTime);
  fPointer = fKeyboard = false;
  XSync(d, False);
}

void XMonitorDesk::Grab() {
  // Whoever holds them now (a menu, the saver service's black cover) lets
  // go soon: asked again at every look until they are ours.
  if (fReleased) return;
  Display* d = fDisplay.get();
  const Window root = DefaultRootWindow(d);
  if (!fKeyboard)
    fKeyboard = XGrabKeyboard(d, root, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
  if (!fPointer)
    fPointer = XGrabPointer(d, root, False, ButtonPressMask | PointerMotionMask, GrabModeAsync, GrabModeAsync, None,
                            fBlankCursor, CurrentTime) == GrabSuccess;
}

void XMonitorDesk::Pump(bigtime_t wait, std::span<const int> alsoWake, DeskEvents* events) {
  Display* d = fDisplay.get();
  if (fDisplay.Lost()) {
    // Said once; the run waits for its modules' processes to end without it.
    fWaitFds.clear();
    if (TerminationSignals::WakeFd() >= 0) fWaitFds.push_back(pollfd{TerminationSignals::WakeFd(), POLLIN, 0});
    for (int fd : alsoWake)
      if (fd >= 0) fWaitFds.push_back(pollfd{fd, POLLIN, 0});
    const timespec ts{static_cast<time_t>(wait / 1000000), static_cast<long>(wait % 1000000) * 1000};
    ppoll(fWaitFds.data(), fWaitFds.size(), &ts, nullptr);
    return;
  }
  if (!fReleased && (!fKeyboard || !fPointer)) {
    Grab();
    // Asked again soon while someone else holds them.
    if (!fKeyboard || !fPointer) wait = std::min(wait, kShortWait);
  }
  if (XPending(d) == 0 && wait > 0) {
    fWaitFds.assign(1, pollfd{ConnectionNumber(d), POLLIN, 0});
    // A signal that came just before the wait ends it at once; where
    // signals are not caught, the caller looks for one now and then.
    const int signals = TerminationSignals::WakeFd();
    if (signals >= 0)
      fWaitFds.push_back(pollfd{signals, POLLIN, 0});
    else
      wait = std::min(wait, kShortWait);
    for (int fd : alsoWake) {
      if (fd >= 0)
        fWaitFds.push_back(pollfd{fd, POLLIN, 0});
      else
        wait = std::min(wait, kShortWait);
    }
    const timespec ts{static_cast<time_t>(wait / 1000000), static_cast<long>(wait % 1000000) * 1000};
    ppoll(fWaitFds.data(), fWaitFds.size(), &ts, nullptr);
  }
  while (XPending(d) > 0) {
    XEvent e;
    XNextEvent(d, &e);
    if (fRandrEvents >= 0 && (e.type == fRandrEvents + RRScreenChangeNotify || e.type == fRandrEvents + RRNotify)) {
      XRRUpdateConfiguration(&e);
      events->layout = true;
      continue;
    }
    switch (e.type) {
      case KeyPress:
      case ButtonPress:
        events->input = true;
        break;
      case MotionNotify:
        if (fSlack.Beyond(e.xmotion.x_root, e.xmotion.y_root)) events->input = true;
        break;
      default:
        break;
    }
  }
  fDisplay.ThrowIfLost();
}

}  // namespace umbra
