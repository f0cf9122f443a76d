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
  // Memory of the display's own for the pixels of a picture of `size`,
  // which the display then reads where it is: a canvas drawn in it (on
  // that memory, Canvas's given storage) is shown by Show with no copy,
  // only its marked boxes handed to the display. Rows one after another,
  // `size.width` pixels each, in the canvas's own order, writable at once.
  // nullptr where the display has none for that size: its pixels are in
  // another order or depth, it cannot share memory, or the size is not its
  // own (the picture is then fitted). What an earlier call gave is the
  // display's again once this one is made: the caller lets go of it first.
  // It is gone, too, with the display.
  virtual pixel_t* SharedPixels(ViewSize) { return nullptr; }
  // Before a canvas on the memory SharedPixels gave is written again after
  // a Show: returns once it may be, the display having read what it needed
  // of it, and where the canvas's pixels are from now on (the same memory,
  // or other memory of the display's that it has brought up to date, pixel
  // for pixel: the canvas is moved there). Waits as long as the display
  // takes to read; a display that went says so at its next Pump. nullptr
  // when no SharedPixels memory is given out.
  virtual pixel_t* WritablePixels() { return nullptr; }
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
