/*
 * Holds the saver's connection to the X server and turns what happens there into a few flags. The
 * constructor claims the display before it touches any server setting, and the destructor gives
 * things back before it closes the connection. TakeEvents drains the queue and is steered by state
 * the other methods set: the cover window, whether raw input is watched, and the slack from which
 * pointer moves are measured. Cover, focus and grabs are separate steps, so the keyboard can be
 * let go while the screen stays black.
 */
#include "live/x11/XSession.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/dpms.h>
#include <X11/extensions/scrnsaver.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/HostError.h"

namespace umbra {

namespace {

// Xlib calls this and then ends the program: there is one connection, so
// one handler.
std::function<void()>* gOnGone = nullptr;

int on_io_error(Display*) {
  if (gOnGone) (*gOnGone)();
  // Reached only if the callback returns. _Exit runs no destructors, which would otherwise talk to
  // the broken connection.
  std::_Exit(0);
}

// Held by the display's one saver; the server lets go of it when that
// saver's connection ends, however it ends.
constexpr const char* kSelection = "_UMBRA_SAVER";

}  // namespace

XSession::XSession(std::function<void()> onGone) {
  const char* name = std::getenv("DISPLAY");
  if (name == nullptr || *name == '\0') throw failure("no X display (DISPLAY is not set)");
  fDisplay = XOpenDisplay(name);
  if (fDisplay == nullptr) throw failure(std::string("cannot open the X display ") + name);
  int event = 0, error = 0;
  if (!XScreenSaverQueryExtension(fDisplay, &event, &error)) {
    XCloseDisplay(fDisplay);
    fDisplay = nullptr;
    throw failure(std::string("the X server of ") + name + " has no MIT-SCREEN-SAVER extension: no idle time to wait for");
  }
  // A constructor that throws gets no destructor call, so the connection is closed here; that also
  // removes the owner window and with it any claim on the selection.
  try {
    TakeSelection(name);
  } catch (...) {
    XCloseDisplay(fDisplay);
    fDisplay = nullptr;
    throw;
  }
  // Comes after the selection, so a second saver fails before it changes the server's settings. It
  // must also come before the queries below, which reuse `event` and overwrite the extension's
  // event base.
  fServer = std::make_unique<XServerSaver>(fDisplay, event);
  fDpms = DPMSQueryExtension(fDisplay, &event, &error) && DPMSCapable(fDisplay);
  // Raw events reach every client that asks, grabs or not, from XInput 2.1.
  int opcode = 0, major = 2, minor = 1;
  // The version goes in as what this client speaks and comes back as what the server offers.
  // Without 2.1 the opcode stays -1 and WatchInput does nothing.
  if (XQueryExtension(fDisplay, "XInputExtension", &opcode, &event, &error) &&
      XIQueryVersion(fDisplay, &major, &minor) == Success && (major > 2 || (major == 2 && minor >= 1)))
    fXiOpcode = opcode;
  gOnGone = new std::function<void()>(std::move(onGone));
  XSetIOErrorHandler(on_io_error);
}

XSession::~XSession() {
  if (fDisplay) {
    HideCover();
    // Its destructor still sends requests, so it must go before the connection closes.
    fServer.reset();
    XCloseDisplay(fDisplay);
  }
  // The default handler returns before the callback is deleted, so on_io_error cannot follow a
  // dangling pointer.
  XSetIOErrorHandler(nullptr);
  delete gOnGone;
  gOnGone = nullptr;
}

void XSession::TakeSelection(const char* name) {
  const Atom selection = XInternAtom(fDisplay, kSelection, False);
  // A selection needs a window as its owner. This one is never mapped and lasts as long as the
  // connection, which is what keeps the claim alive.
  fOwner = XCreateWindow(fDisplay, DefaultRootWindow(fDisplay), -1, -1, 1, 1, 0, CopyFromParent, InputOnly,
                         CopyFromParent, 0, nullptr);
  XStoreName(fDisplay, fOwner, "umbra saver");
  // Looked at and taken in one step: two savers starting at once cannot
  // both see it free.
  XGrabServer(fDisplay);
  const Window owner = XGetSelectionOwner(fDisplay, selection);
  if (owner == None) XSetSelectionOwner(fDisplay, selection, fOwner, CurrentTime);
  // Released before the throw below: while the grab lasts, the server serves no other client.
  XUngrabServer(fDisplay);
  XSync(fDisplay, False);
  if (owner != None)
    throw failure(std::string("an umbra saver already runs on the X display ") + name + " (it holds " + kSelection +
                  ")");
}

int XSession::fd() const { return ConnectionNumber(fDisplay); }

// QueuedAlready only counts what Xlib has in memory and reads nothing from the connection.
bool XSession::Queued() { return XEventsQueued(fDisplay, QueuedAlready) > 0; }

int64_t XSession::IdleMillis() {
  XScreenSaverInfo info{};
  // A failed query counts as input just now, so it cannot pass for a long idle time.
  if (!XScreenSaverQueryInfo(fDisplay, DefaultRootWindow(fDisplay), &info)) return 0;
  return static_cast<int64_t>(info.idle);
}

void XSession::WatchInput(bool on) {
  if (fXiOpcode < 0 || on == fWatchingInput) return;
  fWatchingInput = on;
  const Window root = DefaultRootWindow(fDisplay);
  // Left all zero when turning off: selecting an empty mask ends the raw events.
  unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
  if (on) {
    XISetMask(bits, XI_RawKeyPress);
    XISetMask(bits, XI_RawButtonPress);
    XISetMask(bits, XI_RawMotion);
  }
  XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
  XISelectEvents(fDisplay, root, &mask, 1);
  if (on) SlackFromHere();
  XFlush(fDisplay);
}

void XSession::WatchWindows(bool on) {
  // Events on the root's direct children, the top-level windows. The call replaces this client's
  // whole core event mask on the root.
  XSelectInput(fDisplay, DefaultRootWindow(fDisplay), on ? SubstructureNotifyMask : NoEventMask);
  XFlush(fDisplay);
}

unsigned long XSession::WindowOverCover() {
  if (fCover == 0) return 0;
  const Window root = DefaultRootWindow(fDisplay);
  Window rootReturn = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(fDisplay, root, &rootReturn, &parent, &children, &count)) return 0;
  XWindowAttributes rootAttributes;
  XGetWindowAttributes(fDisplay, root, &rootAttributes);
  const int64_t screenArea = static_cast<int64_t>(rootAttributes.width) * rootAttributes.height;
  Window found = 0;
  bool above = false;
  // Bottom to top: what comes after the cover is above it.
  for (unsigned i = 0; i < count && found == 0; ++i) {
    if (children[i] == fCover) {
      above = true;
      continue;
    }
    if (!above) continue;
    XWindowAttributes a;
    // A window may vanish between the tree query and this one; it is then skipped, as are unmapped
    // windows and InputOnly ones, which show nothing.
    if (!XGetWindowAttributes(fDisplay, children[i], &a) || a.map_state != IsViewable || a.c_class != InputOutput)
      continue;
    // Only the part on the screen counts. On 1920x1080, a window 1920 wide at x -100 has w = 1820.
    const int64_t w = std::min(a.x + a.width, rootAttributes.width) - std::max(a.x, 0);
    const int64_t h = std::min(a.y + a.height, rootAttributes.height) - std::max(a.y, 0);
    // Half the screen is enough: 1920x540 on 1920x1080 passes, 1920x539 does not.
    if (w <= 0 || h <= 0 || w * h * 2 < screenArea) continue;
    // A full-screen run's window is no locker.
    XClassHint hint{};
    bool ours = false;
    if (XGetClassHint(fDisplay, children[i], &hint)) {
      ours = hint.res_class != nullptr && std::strcmp(hint.res_class, "Umbra") == 0;
      if (hint.res_name) XFree(hint.res_name);
      if (hint.res_class) XFree(hint.res_class);
    }
    // One of our own is passed over and the search goes on upward, so the result is the lowest
    // window above the cover that fits.
    if (!ours) found = children[i];
  }
  if (children) XFree(children);
  return found;
}

void XSession::ShowCover() {
  if (fCover != 0) return;
  const int screen = DefaultScreen(fDisplay);
  const Window root = RootWindow(fDisplay, screen);
  XWindowAttributes rootAttributes;
  XGetWindowAttributes(fDisplay, root, &rootAttributes);
  XSetWindowAttributes a{};
  // Keeps the window manager from placing, framing or holding back the cover, so it is viewable as
  // soon as it is mapped.
  a.override_redirect = True;
  a.background_pixel = BlackPixel(fDisplay, screen);
  a.event_mask = KeyPressMask | ButtonPressMask | PointerMotionMask | FocusChangeMask | ExposureMask;
  fCover = XCreateWindow(fDisplay, root, 0, 0, static_cast<unsigned>(rootAttributes.width),
                         static_cast<unsigned>(rootAttributes.height), 0, CopyFromParent, InputOutput,
                         CopyFromParent, CWOverrideRedirect | CWBackPixel | CWEventMask, &a);
  XStoreName(fDisplay, fCover, "Umbra: black screen");
  // An invisible pointer over the black.
  static const char empty[1] = {0};
  // The same blank bitmap serves as shape and mask, and a mask with no bits set draws nothing.
  const Pixmap blank = XCreateBitmapFromData(fDisplay, fCover, empty, 1, 1);
  XColor black{};
  const Cursor cursor = XCreatePixmapCursor(fDisplay, blank, blank, &black, &black, 0, 0);
  XDefineCursor(fDisplay, fCover, cursor);
  // Both can be freed at once: the server keeps the cursor while the window uses it.
  XFreeCursor(fDisplay, cursor);
  XFreePixmap(fDisplay, blank);
  XMapRaised(fDisplay, fCover);
  // The grabs must follow the mapping, as the server refuses a grab on a window that is not
  // viewable.
  XGrabKeyboard(fDisplay, fCover, True, GrabModeAsync, GrabModeAsync, CurrentTime);
  XGrabPointer(fDisplay, fCover, True, ButtonPressMask | PointerMotionMask, GrabModeAsync, GrabModeAsync, None, None,
               CurrentTime);
  SlackFromHere();
  XFlush(fDisplay);
}

void XSession::SlackFromHere() {
  Window rootReturn, child;
  int x = 0, y = 0, wx, wy;
  unsigned mask;
  // False means the pointer is on another screen, so there is no place here to measure from.
  if (XQueryPointer(fDisplay, DefaultRootWindow(fDisplay), &rootReturn, &child, &x, &y, &wx, &wy, &mask))
    fSlack.Start(x, y);
  else
    fSlack.Forget();
}

void XSession::HideCover() {
  if (fCover == 0) return;
  XUngrabPointer(fDisplay, CurrentTime);
  XUngrabKeyboard(fDisplay, CurrentTime);
  XDestroyWindow(fDisplay, fCover);
  // Zero is the mark for "no cover" that the other methods test; the message goes too, so the next
  // cover starts blank.
  fCover = 0;
  fMessage.clear();
  // The focus back where it was (a window that has gone meanwhile is an
  // error the handler ignores; the server then keeps its own).
  if (fFocusBefore != 0) XSetInputFocus(fDisplay, fFocusBefore, fRevertBefore, CurrentTime);
  fFocusBefore = 0;
  XFlush(fDisplay);
}

void XSession::FocusCover() {
  ShowCover();
  Window focus = 0;
  int revert = RevertToPointerRoot;
  XGetInputFocus(fDisplay, &focus, &revert);
  // Only the first call stores the focus, so repeated calls do not lose the original window. None
  // and PointerRoot are no windows and leave 0, and HideCover then leaves the focus alone.
  if (focus != fCover && fFocusBefore == 0 && focus != None && focus != PointerRoot) {
    fFocusBefore = focus;
    fRevertBefore = revert;
  }
  // Above a run's windows mapped since the cover was.
  XRaiseWindow(fDisplay, fCover);
  XSetInputFocus(fDisplay, fCover, RevertToPointerRoot, CurrentTime);
  XSync(fDisplay, False);
}

void XSession::ReleaseGrabs() {
  XUngrabPointer(fDisplay, CurrentTime);
  XUngrabKeyboard(fDisplay, CurrentTime);
  // Waits until the server has let go, so another client can grab as soon as this returns.
  XSync(fDisplay, False);
}

void XSession::TakeGrabs() {
  if (fCover == 0) return;
  // Repeating a grab this client already holds simply renews it.
  XGrabKeyboard(fDisplay, fCover, True, GrabModeAsync, GrabModeAsync, CurrentTime);
  XGrabPointer(fDisplay, fCover, True, ButtonPressMask | PointerMotionMask, GrabModeAsync, GrabModeAsync, None, None,
               CurrentTime);
  XSync(fDisplay, False);
}

// Finds out by trying: AlreadyGrabbed means another client has the keyboard, and every other
// result gives false. A successful try replaces the cover's own keyboard grab and then drops it,
// so TakeGrabs is needed afterwards to hold it again.
bool XSession::KeyboardHeldElsewhere() {
  const Window on = fCover != 0 ? fCover : DefaultRootWindow(fDisplay);
  const int result = XGrabKeyboard(fDisplay, on, False, GrabModeAsync, GrabModeAsync, CurrentTime);
  if (result == GrabSuccess) XUngrabKeyboard(fDisplay, CurrentTime);
  XSync(fDisplay, False);
  // The focus changes this grab made are its own, not another's.
  if (fCover != 0) {
    XEvent e;
    // Left in the queue, a FocusOut from this try could make TakeEvents report the keyboard as
    // taken.
    while (XCheckTypedWindowEvent(fDisplay, fCover, FocusOut, &e) || XCheckTypedWindowEvent(fDisplay, fCover, FocusIn, &e)) {
    }
  }
  return result == AlreadyGrabbed;
}

void XSession::ShowMessage(const std::string& text) {
  fMessage = text;
  // DrawMessage returns at once for empty text, so the old words have to be wiped here.
  if (fCover != 0 && text.empty()) XClearWindow(fDisplay, fCover);
  DrawMessage();
}

void XSession::DrawMessage() {
  if (fCover == 0 || fMessage.empty()) return;
  const int screen = DefaultScreen(fDisplay);
  XWindowAttributes a;
  if (!XGetWindowAttributes(fDisplay, fCover, &a)) return;
  XFontStruct* font = XLoadQueryFont(fDisplay, "fixed");
  const GC gc = XCreateGC(fDisplay, fCover, 0, nullptr);
  XSetForeground(fDisplay, gc, WhitePixel(fDisplay, screen));
  const int length = static_cast<int>(fMessage.size());
  // A guess for when the font cannot be loaded: 6 pixels a character, so 20 characters count as
  // 120 and start at x 900 on a cover 1920 wide.
  int width = length * 6, ascent = 10;
  if (font) {
    XSetFont(fDisplay, gc, font->fid);
    width = XTextWidth(font, fMessage.c_str(), length);
    ascent = font->ascent;
  }
  XClearWindow(fDisplay, fCover);
  // Text wider than the cover starts at 0, so its beginning stays readable. With a height of 1080
  // and an ascent of 10 the baseline is at 545.
  XDrawString(fDisplay, fCover, gc, std::max(0, (a.width - width) / 2), a.height / 2 + ascent / 2, fMessage.c_str(),
              length);
  XFreeGC(fDisplay, gc);
  if (font) XFreeFont(fDisplay, font);
  XFlush(fDisplay);
}

// Folds everything queued into one result: flags add up, and of several server notifies the last
// one stays.
XSession::Events XSession::TakeEvents() {
  Events events;
  bool moved = false;
  auto motion = [&](int x, int y) {
    if (fSlack.Beyond(x, y)) events.input = true;
  };
  while (XPending(fDisplay) > 0) {
    XEvent e;
    XNextEvent(fDisplay, &e);
    if (XServerSaver::Notify notify; fServer->Take(e, &notify)) {
      events.server = notify;
      continue;
    }
    // The extension and event type are in the cookie itself, so the event's data need not be
    // fetched.
    if (e.type == GenericEvent && e.xcookie.extension == fXiOpcode) {
      // Raw events sent before watching was turned off can still arrive, and are dropped.
      if (!fWatchingInput) continue;
      if (e.xcookie.evtype == XI_RawKeyPress || e.xcookie.evtype == XI_RawButtonPress) events.input = true;
      // Raw moves carry no place: it is asked for once, below.
      if (e.xcookie.evtype == XI_RawMotion) moved = true;
      continue;
    }
    // Stands before the cover test, so window changes are reported with or without a cover.
    if (e.type == MapNotify || e.type == UnmapNotify || e.type == DestroyNotify) events.windows = true;
    if (fCover == 0) continue;
    // This focus mode marks a keyboard grab, as opposed to an ordinary change of focus.
    if (e.type == FocusOut && e.xfocus.window == fCover && e.xfocus.mode == NotifyGrab) events.keyboardTaken = true;
    // A count of 0 marks the last of a run of exposures, so the text is drawn once.
    if (e.type == Expose && e.xexpose.window == fCover && e.xexpose.count == 0) DrawMessage();
    if (e.type == KeyPress || e.type == ButtonPress) events.input = true;
    if (e.type == MotionNotify) motion(e.xmotion.x_root, e.xmotion.y_root);
  }
  // One round trip serves any number of raw moves, and none is made when input is already certain.
  if (moved && !events.input) {
    Window rootReturn, child;
    int x = 0, y = 0, wx, wy;
    unsigned state;
    if (XQueryPointer(fDisplay, DefaultRootWindow(fDisplay), &rootReturn, &child, &x, &y, &wx, &wy, &state))
      motion(x, y);
  }
  return events;
}

void XSession::MonitorsOff() {
  // A second call would read the enabled state that the first one set and lose the user's choice.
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
  // The level is forced while DPMS is still enabled, since the server refuses it otherwise; only
  // then is DPMS disabled again if it was before.
  DPMSForceLevel(fDisplay, DPMSModeOn);
  if (!fDpmsWasEnabled) DPMSDisable(fDisplay);
  XFlush(fDisplay);
}

}  // namespace umbra
