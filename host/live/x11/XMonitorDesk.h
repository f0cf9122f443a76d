// The X screen of a full-screen run: RandR's monitors and its notices of
// their changes, a window above everything over each monitor, and the
// keyboard and the pointer taken for the run (so that the first key or move
// ends it instead of reaching the desktop below).
#pragma once

#include <poll.h>

#include <vector>

#include "live/MonitorDesk.h"
#include "live/PointerSlack.h"
#include "live/x11/XDisplay.h"
#include "live/x11/XErrorTrap.h"

namespace umbra {

class XMonitorDesk : public MonitorDesk {
 public:
  // Throws the no-display HostError when there is no display.
  XMonitorDesk();
  // Gives back the keyboard and the pointer; every window goes.
  ~XMonitorDesk() override;
  XMonitorDesk(const XMonitorDesk&) = delete;
  XMonitorDesk& operator=(const XMonitorDesk&) = delete;

  std::vector<Monitor> Monitors() override;
  unsigned long Cover(const Monitor& monitor, const std::string& title) override;
  void Retitle(unsigned long window, const std::string& title) override;
  void Uncover(unsigned long window) override;
  void Release() override;
  // Throws the DisplayLost "the X server went away" as the connection
  // breaks; from then on it only waits (for the modules' processes to end).
  void Pump(bigtime_t wait, std::span<const int> alsoWake, DeskEvents* events) override;

 private:
  // The longest wait while something can only be found by looking: the
  // keyboard or pointer still held by another, a signal not caught, a
  // process whose end cannot be waited for.
  static constexpr bigtime_t kShortWait = 50000;

  void Grab();

  // A window of ours that went while a request was on its way (a module's
  // process draws into it too) must not end the run.
  XErrorTrap fErrors;
  XDisplay fDisplay;
  int fRandrEvents = -1;          // RandR's first event number; -1 without RandR
  unsigned long fBlankCursor = 0;
  std::vector<unsigned long> fWindows;
  bool fKeyboard = false, fPointer = false;  // taken
  bool fReleased = false;                    // given back for good
  PointerSlack fSlack;
  std::vector<pollfd> fWaitFds;  // reused
};

}  // namespace umbra
