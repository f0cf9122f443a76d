// What only the host (and the tests that stand in for it) calls of the
// platform: the clock, the screen picture and the draw-call log's output it
// installs, and the canvas and window it places a view on. These headers
// are not installed with the kit; a module has no use for any of them.
#pragma once

#include <cstdio>

#include "Clock.h"
#include "View.h"

class BWindow;

namespace umbra {

class Canvas;

// Installs the clock in use; nullptr restores the real clock. The caller
// keeps ownership.
void set_clock(Clock* clock);

// The picture BScreen reports as the screen; the host keeps it alive while
// modules run. nullptr means no screen picture can be had.
void set_screen_picture(const Canvas* picture);
const Canvas* screen_picture();

namespace trace {
// The stream the lines go to (stdout for `umbra trace`), or nullptr for none.
void set_output(std::FILE* out);
}  // namespace trace

struct ViewHooks {
  // The raster the view draws into; nullptr for none.
  static void SetCanvas(BView& view, Canvas* canvas) { view.fCanvas = canvas; }
  // The window the host placed the view in.
  static void SetWindow(BView& view, BWindow* window) { view.fWindow = window; }
  // True once SetViewColor was called since the last ClearViewColorSet.
  static bool ViewColorSet(const BView& view) { return view.fViewColorSet; }
  static void ClearViewColorSet(BView& view) { view.fViewColorSet = false; }
};

}  // namespace umbra
