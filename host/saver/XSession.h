// The service's own link to the X server: the session's idle time (the
// MIT-SCREEN-SAVER extension's counter), a black cover over every monitor
// that ends on input, and the monitors' power (DPMS) where the server has it.
#pragma once

#include <cstdint>
#include <functional>

struct _XDisplay;

namespace umbra {

class XSession {
 public:
  // Opens $DISPLAY. Throws a HostError when there is no display or the
  // server has no idle counter. `onGone` runs (and must end the program)
  // when the connection to the server breaks.
  explicit XSession(std::function<void()> onGone);
  ~XSession();
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;

  // The connection's file descriptor, readable when events come.
  int fd() const;
  // Milliseconds since the last input of any device.
  int64_t IdleMillis();

  // The black cover: mapped above everything, holding keyboard and pointer.
  void ShowCover();
  void HideCover();
  bool CoverShown() const { return fCover != 0; }
  // Reads the events that came; true when one of them is input that ends
  // the cover (a key, a button, the pointer moved more than a few pixels).
  bool TakeInput();

  bool HasDpms() const { return fDpms; }
  void MonitorsOff();
  void MonitorsOn();

 private:
  _XDisplay* fDisplay = nullptr;
  unsigned long fCover = 0;
  bool fDpms = false;
  bool fMonitorsOff = false;
  bool fDpmsWasEnabled = true;
  bool fHavePointer = false;
  int fPointerX = 0, fPointerY = 0;
};

}  // namespace umbra
