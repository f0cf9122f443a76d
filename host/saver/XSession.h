// The service's own link to the X server: the session's idle time (the
// MIT-SCREEN-SAVER extension's counter), input heard whoever holds the
// keyboard and the pointer (XInput 2's raw events), a black cover over
// every monitor that ends on input, the windows that come over it (a
// locker's), and the monitors' power (DPMS) where the server has it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

struct _XDisplay;

namespace umbra {

class XSession {
 public:
  // Opens $DISPLAY and takes the display's saver selection (one saver a
  // display, whatever session bus each is on). Throws a HostError when
  // there is no display, the server has no idle counter, or another saver
  // holds the selection. `onGone` runs (and must end the program) when the
  // connection to the server breaks.
  explicit XSession(std::function<void()> onGone);
  ~XSession();
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;

  // The connection's file descriptor, readable when events come.
  int fd() const;
  // Events read already (while a reply was awaited) and not yet taken: the
  // descriptor says nothing of those.
  bool Queued() const;
  // Milliseconds since the last input of any device.
  int64_t IdleMillis();

  // Input heard from now on even while another client (the full-screen
  // run) holds the keyboard and the pointer; the pointer's place now is
  // where a move is measured from. Off while the saver waits: it has no
  // need to wake at every move then.
  void WatchInput(bool on);
  // The windows mapped and unmapped at the top of the screen, told from
  // now on (while a locker starts).
  void WatchWindows(bool on);

  // The black cover: mapped above everything, holding keyboard and pointer.
  void ShowCover();
  void HideCover();
  bool CoverShown() const { return fCover != 0; }

  struct Events {
    // A key, a button, the pointer moved more than a few pixels (while
    // watched, or on the cover).
    bool input = false;
    // A window was mapped, unmapped or went (while watched).
    bool windows = false;
  };
  // Reads the events that came.
  Events TakeEvents();

  // A window of another program, not a full-screen run's, viewable above
  // the cover and over most of the screen: a locker's. 0 for none.
  unsigned long WindowOverCover();

  bool HasDpms() const { return fDpms; }
  void MonitorsOff();
  void MonitorsOn();

 private:
  // Takes the selection, or throws naming the display.
  void TakeSelection(const char* name);

  _XDisplay* fDisplay = nullptr;
  unsigned long fOwner = 0;  // the unmapped window that owns the selection
  unsigned long fCover = 0;
  int fXiOpcode = -1;  // XInput 2.1's, for raw events; -1 without it
  bool fWatchingInput = false;
  bool fDpms = false;
  bool fMonitorsOff = false;
  bool fDpmsWasEnabled = true;
  bool fHavePointer = false;
  int fPointerX = 0, fPointerY = 0;
};

}  // namespace umbra
