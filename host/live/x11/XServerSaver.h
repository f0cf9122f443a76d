// The X server's own screen saver, made the service's: the session's idle
// clock every X program already speaks to. Its timeout and cycle are set
// from the saver's settings; an invisible (InputOnly) external saver window
// is registered, so that when it activates the server never blanks or draws
// a pattern itself and hides nothing: the modules' windows, the black cover
// and a locker's window show above it, whatever was mapped first. Its
// activation and reset come as notify events; what other programs do to it
// (XScreenSaverSuspend, `xset s off`, `xset s N`, `xset s activate`, `xset s
// reset`) is read from the server. Its own settings come back at the end.
#pragma once

#include <cstdint>

#include "live/SessionSaver.h"

struct _XDisplay;
union _XEvent;

namespace umbra {

class XServerSaver final : public SessionSaver {
 public:
  // Remembers the server's settings and registers the saver window.
  XServerSaver(_XDisplay* display, int eventBase);
  // Puts the server's settings back as they were.
  ~XServerSaver() override;
  XServerSaver(const XServerSaver&) = delete;
  XServerSaver& operator=(const XServerSaver&) = delete;

  // The longest timeout the server keeps (its field is 16 bits of seconds).
  static constexpr int64_t kMaxServerSeconds = 32767;

  void SetTimes(int64_t timeoutMillis, int64_t cycleMillis) override;
  int SetSeconds() const override { return fSetSeconds; }
  void Adopt(int seconds) override { fSetSeconds = seconds; }
  // True when `event` is the server saver's notify of a change (cycles are
  // not told).
  bool Take(const _XEvent& event, Notify* notify) const;
  State Look() const override;
  void ForceOn() override;
  void ForceOff() override;
  void Suspend(bool suspend) override;
  bool Suspended() const override { return fSuspended; }

 private:
  void DropNotifies();

  _XDisplay* fDisplay;
  int fEventBase;
  int fTimeout = 0, fInterval = 0, fPreferBlanking = 0, fAllowExposures = 0;  // the server's own
  int fSetSeconds = 0;
  bool fSuspended = false;
};

}  // namespace umbra
