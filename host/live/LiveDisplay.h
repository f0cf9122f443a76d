// Where a live run shows its pictures and hears its input: a window of our
// own (LiveWindow) or another program's window (ForeignWindow).
#pragma once

#include <functional>
#include <string>

#include "Canvas.h"
#include "SupportDefs.h"
#include "base/ViewSize.h"

namespace umbra {

// What happened since the last look, as the run loop needs to know it.
struct DisplayEvents {
  bool quit = false;      // Esc, q, the window closed or went away
  bool next = false;      // n: the next module of a random run
  bool key = false;       // any other key, or a mouse button
  bool pointer = false;   // the pointer moved
  int32 pointerX = 0;     // where it is now, on the screen
  int32 pointerY = 0;
  bool resized = false;   // the client area changed size
  bool redraw = false;    // what the display shows was lost (exposed)
};

class LiveDisplay {
 public:
  virtual ~LiveDisplay() = default;

  // The client area now, in pixels.
  virtual ViewSize Size() const = 0;
  // Shows the picture over the whole client area: as it is when the sizes
  // match, else scaled to fit, keeping its shape, on black. Only what the
  // picture marks as changed goes out (the caller clears the marks after
  // each Show), unless the display lost what it showed or the picture is
  // of another size: then the whole of it. It goes out a band of rows at a
  // time, asking `stop` between bands; once that says true the rest stays
  // as it was (the run is ending: nobody waits for it).
  virtual void Show(const Canvas& picture, const std::function<bool()>& stop) = 0;
  // Takes the events that have arrived, first waiting up to `wait` µs for
  // one, and adds what they say to `events`. Never waits longer than asked.
  virtual void Pump(bigtime_t wait, DisplayEvents* events) = 0;
  // Whether a wait in Pump also ends on a termination signal, however
  // close before the wait it came: then a run waits for as long as nothing
  // is due, not in short slices to look for one.
  virtual bool WakesOnSignals() const { return false; }
  // The title bar's text, as the module shown changes; a display without
  // one of ours ignores it.
  virtual void SetTitle(const std::string&) {}
  // Pictures per second the display shows at most.
  virtual double RefreshRate() const = 0;
  // Where the pointer is on the screen; false when that cannot be known.
  virtual bool PointerPosition(int32* x, int32* y) const = 0;
};

}  // namespace umbra
