/*
 * Takes over the X server's screen saver for the object's lifetime and undoes that in the
 * destructor. The constructor saves the settings before it changes anything, then registers the
 * saver window and asks for notifies. Changes go out through SetTimes, the Force calls and
 * Suspend, which wait for the server with XSync. News comes back by two ways: Take translates a
 * queued notify, and Look asks the server for its present state.
 */
#include "live/x11/XServerSaver.h"

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

#include <algorithm>

namespace umbra {

namespace {

// How long past its timeout the server may take to activate before it is
// taken as held off: its timer runs in whole seconds of its own.
constexpr int64_t kOverdueMillis = 1000;

// Rounds up, so that a short time does not become 0, which would switch the timer off: 1 ms gives
// 1 second, 1500 ms gives 2.
int whole_seconds(int64_t millis) {
  return static_cast<int>(std::min<int64_t>((millis + 999) / 1000, XServerSaver::kMaxServerSeconds));
}

}  // namespace

XServerSaver::XServerSaver(_XDisplay* display, int eventBase) : fDisplay(display), fEventBase(eventBase) {
  XGetScreenSaver(fDisplay, &fTimeout, &fInterval, &fPreferBlanking, &fAllowExposures);
  const Window root = DefaultRootWindow(fDisplay);
  XSetWindowAttributes none{};
  XScreenSaverSetAttributes(fDisplay, root, 0, 0, static_cast<unsigned>(DisplayWidth(fDisplay, DefaultScreen(fDisplay))),
                            static_cast<unsigned>(DisplayHeight(fDisplay, DefaultScreen(fDisplay))), 0, 0, InputOnly,
                            CopyFromParent, 0, &none);
  XScreenSaverSelectInput(fDisplay, root, ScreenSaverNotifyMask);
  XSync(fDisplay, False);
}

XServerSaver::~XServerSaver() {
  const Window root = DefaultRootWindow(fDisplay);
  // The saver is reset while the window is still registered, and the old settings go back last.
  if (Look().on) XForceScreenSaver(fDisplay, ScreenSaverReset);
  if (fSuspended) XScreenSaverSuspend(fDisplay, False);
  XScreenSaverSelectInput(fDisplay, root, 0);
  XScreenSaverUnsetAttributes(fDisplay, root);
  XSetScreenSaver(fDisplay, fTimeout, fInterval, fPreferBlanking, fAllowExposures);
  XSync(fDisplay, False);
}

void XServerSaver::SetTimes(int64_t timeoutMillis, int64_t cycleMillis) {
  // A timeout beyond the limit becomes 0, the server's "off", rather than being cut short:
  // 40000000 ms gives 0, while 32767000 ms gives 32767. A long cycle is merely capped.
  fSetSeconds = timeoutMillis > kMaxServerSeconds * 1000 ? 0 : whole_seconds(timeoutMillis);
  // Never the server's blanking: the saver window stands in for it.
  XSetScreenSaver(fDisplay, fSetSeconds, cycleMillis > 0 ? whole_seconds(cycleMillis) : 0, DontPreferBlanking,
                  fAllowExposures);
  XSync(fDisplay, False);
}

bool XServerSaver::Take(const _XEvent& event, Notify* notify) const {
  if (event.type != fEventBase + ScreenSaverNotify) return false;
  const auto& e = reinterpret_cast<const XScreenSaverNotifyEvent&>(event);
  // Other states, such as a cycle, leave `notify` untouched.
  if (e.state != ScreenSaverOn && e.state != ScreenSaverOff) return false;
  notify->on = e.state == ScreenSaverOn;
  notify->forced = e.forced != 0;
  return true;
}

XServerSaver::State XServerSaver::Look() const {
  State state;
  int interval = 0, blanking = 0, exposures = 0;
  XGetScreenSaver(fDisplay, &state.timeoutSeconds, &interval, &blanking, &exposures);
  XScreenSaverInfo info{};
  if (XScreenSaverQueryInfo(fDisplay, DefaultRootWindow(fDisplay), &info)) {
    state.on = info.state == ScreenSaverOn;
    state.idleMillis = static_cast<int64_t>(info.idle);
  }
  // With a timeout of 60 seconds, a saver still off at 61000 ms of idle time is overdue. A timeout
  // of 0 never is.
  state.overdue = !state.on && state.timeoutSeconds > 0 &&
                  state.idleMillis >= static_cast<int64_t>(state.timeoutSeconds) * 1000 + kOverdueMillis;
  return state;
}

void XServerSaver::ForceOn() {
  XForceScreenSaver(fDisplay, ScreenSaverActive);
  DropNotifies();
}

void XServerSaver::ForceOff() {
  XForceScreenSaver(fDisplay, ScreenSaverReset);
  DropNotifies();
}

void XServerSaver::Suspend(bool suspend) {
  // The server counts a client's suspends and wants as many resumes. Letting through changes only
  // keeps at most one outstanding, which the destructor's single resume settles.
  if (suspend == fSuspended) return;
  fSuspended = suspend;
  XScreenSaverSuspend(fDisplay, suspend ? True : False);
  XSync(fDisplay, False);
}

void XServerSaver::DropNotifies() {
  // Once the server has done it, every notify still queued tells of what
  // came before: the state is the one just set.
  XSync(fDisplay, False);
  XEvent e;
  // Takes out only the saver's notifies; other events stay queued in their order.
  while (XCheckTypedEvent(fDisplay, fEventBase + ScreenSaverNotify, &e)) {
  }
}

}  // namespace umbra
