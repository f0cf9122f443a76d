// A connection to the X display that live runs draw on, and the one-line
// failure when there is none.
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

 private:
  _XDisplay* fDisplay = nullptr;
};

}  // namespace umbra
