// Reaches Fringe's private state for the tests.
#pragma once

#include "Fringe.h"

// Hands out a Fringe's private fields and lets a test call its init_fringe directly. The fields
// come back as copies, except colorMap, which points at the module's own map and must not be used
// once the Fringe is gone.
struct FringeProbe {
  static rgb_color background(const Fringe& f) { return f.background; }
  static rgb_color foreground(const Fringe& f) { return f.foreground; }
  static uint32 offset(const Fringe& f) { return f.offset; }
  static uint32 ncolors(const Fringe& f) { return f.ncolors; }
  static bool randomColors(const Fringe& f) { return f.randomColors; }
  static uint32 delay(const Fringe& f) { return f.delay; }
  static int32 viewWidth(const Fringe& f) { return f.viewWidth; }
  static int32 viewHeight(const Fringe& f) { return f.viewHeight; }
  static bool preview(const Fringe& f) { return f.preview; }
  static const rgb_color* colorMap(const Fringe& f) { return f.colorMap; }
  static void init_fringe(Fringe& f, BView* view) { f.init_fringe(view); }
};
