// A connection to the X display that live runs draw on, and the one-line
// failures when there is none or it breaks.
#pragma once

#include <string>

struct _XDisplay;

namespace umbra {

class XDisplay {
 public:
  // Opens $DISPLAY. Throws a HostError (status 1) in one line that says why
  // there is no display and points to `umbra render`, which needs none.
  XDisplay();
  ~XDisplay();
  XDisplay(const XDisplay&) = delete;
  XDisplay& operator=(const XDisplay&) = delete;

  _XDisplay* get() const { return fDisplay; }

  // Whether the connection broke (the server went away or was killed):
  // Xlib then says nothing and ends nothing, every call on the connection
  // since has done nothing, and the caller ends the run with
  // ThrowIfLost's line.
  bool Lost() const { return fLost; }
  // Throws the DisplayLost "the X server went away" (status 1) once the
  // connection broke.
  void ThrowIfLost() const;

 private:
  _XDisplay* fDisplay = nullptr;
  bool fLost = false;
};

}  // namespace umbra
