// The session's own screen saver (the X server's, on X11): the idle clock
// every program of the session already speaks to, made the saver
// service's. Its times are set from the saver's settings; its activation
// and its reset by other programs come as events (SaverSession::Events);
// what other programs do to it (suspension, switching it off, another
// timeout) is read from it. A session without one has none
// (SaverSession::OwnSaver).
#pragma once

#include <cstdint>

namespace umbra {

class SessionSaver {
 public:
  virtual ~SessionSaver() = default;

  // Sets its timeout and cycle (milliseconds, rounded up to what it
  // keeps); a timeout longer than it keeps leaves its timer off (the
  // service keeps its own clock then).
  virtual void SetTimes(int64_t timeoutMillis, int64_t cycleMillis) = 0;
  // The seconds last set (or adopted); 0 for none.
  virtual int SetSeconds() const = 0;
  // Takes the timeout another program set as the one set.
  virtual void Adopt(int seconds) = 0;

  struct Notify {
    bool on = false;      // activated (else deactivated)
    bool forced = false;  // by a program (`xset s activate`, `xset s reset`); ours are never told
  };

  // What it says now.
  struct State {
    int timeoutSeconds = 0;  // 0: switched off (`xset s off`)
    bool on = false;
    int64_t idleMillis = 0;
    // Past its timeout and not activated: a program suspends it (or has
    // just reset it).
    bool overdue = false;
  };
  virtual State Look() const = 0;

  // On and off as the service's own activation and end; the events these
  // cause are dropped (they are no news). Off counts as input, and starts
  // its timer again.
  virtual void ForceOn() = 0;
  virtual void ForceOff() = 0;
  // The service's own suspension, while programs inhibit it over D-Bus.
  virtual void Suspend(bool suspend) = 0;
  virtual bool Suspended() const = 0;
};

}  // namespace umbra
