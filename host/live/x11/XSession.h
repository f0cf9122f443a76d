// The service's own link to the X server: the session's idle time (the
// MIT-SCREEN-SAVER extension's counter), input heard whoever holds the
// keyboard and the pointer (XInput 2's raw events), a black cover over
// every monitor that ends on input, the windows that come over it (a
// locker's), and the monitors' power (DPMS) where the server has it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "live/PointerSlack.h"
#include "live/SaverSession.h"
#include "live/x11/XErrorTrap.h"
#include "live/x11/XServerSaver.h"

struct _XDisplay;

namespace umbra {

class XSession final : public SaverSession {
 public:
  // Opens $DISPLAY and takes the display's saver selection (one saver a
  // display, whatever session bus each is on). Throws a HostError when
  // there is no display, the server has no idle counter, or another saver
  // holds the selection. `onGone` runs (and must end the program) when the
  // connection to the server breaks.
  explicit XSession(std::function<void()> onGone);
  ~XSession() override;
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;

  // The connection's file descriptor, readable when events come.
  int fd() const override;
  // Events read already (while a reply was awaited) and not yet taken: the
  // descriptor says nothing of those.
  bool Queued() override;
  // Milliseconds since the last input of any device.
  int64_t IdleMillis() override;

  // Input heard from now on even while another client (the full-screen
  // run) holds the keyboard and the pointer; the pointer's place now is
  // where a move is measured from. Off while the saver waits: it has no
  // need to wake at every move then.
  void WatchInput(bool on) override;
  // The windows mapped and unmapped at the top of the screen, told from
  // now on (while a locker starts).
  void WatchWindows(bool on) override;

  // The black cover: mapped above everything, holding keyboard and pointer.
  void ShowCover() override;
  void HideCover() override;
  bool CoverShown() const override { return fCover != 0; }

  void FocusCover() override;
  void ReleaseGrabs() override;
  void TakeGrabs() override;
  bool KeyboardHeldElsewhere() override;
  void ShowMessage(const std::string& text) override;

  // Reads the events that came.
  Events TakeEvents() override;

  // A window of another program, not a full-screen run's, viewable above
  // the cover and over most of the screen: a locker's. 0 for none.
  unsigned long WindowOverCover() override;

  SessionSaver* OwnSaver() override { return fServer.get(); }

  bool HasDpms() const override { return fDpms; }
  void MonitorsOff() override;
  void MonitorsOn() override;

 private:
  // Takes the selection, or throws naming the display.
  void TakeSelection(const char* name);
  // A move of the pointer is measured from where it is now.
  void SlackFromHere();
  void DrawMessage();

  // A window of another client that goes while asked about (a locker's),
  // or one to give the focus back to that has gone: no reason to end the
  // saver, as Xlib's own handler would.
  XErrorTrap fErrors;
  _XDisplay* fDisplay = nullptr;
  unsigned long fOwner = 0;  // the unmapped window that owns the selection
  std::unique_ptr<XServerSaver> fServer;
  unsigned long fCover = 0;
  unsigned long fFocusBefore = 0;  // the window that had the focus before the cover; 0 if not changed
  int fRevertBefore = 0;
  std::string fMessage;
  int fXiOpcode = -1;  // XInput 2.1's, for raw events; -1 without it
  bool fWatchingInput = false;
  bool fDpms = false;
  bool fMonitorsOff = false;
  bool fDpmsWasEnabled = true;
  PointerSlack fSlack;
};

}  // namespace umbra
