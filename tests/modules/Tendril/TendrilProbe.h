// Reaches Tendril's private state for the tests.
#pragma once

#include "Tendril.h"

// Gives the tests Tendril's private fields and its GrowCurve step. The state and colour map come
// back as live pointers, so a test can change a running object through them, while the other field
// accessors return copies.
struct TendrilProbe {
  static GrowthState* state(Tendril& t) { return t.state; }
  static rgb_color* colorMap(Tendril& t) { return t.colorMap; }
  static uint32 ncolors(const Tendril& t) { return t.ncolors; }
  static uint32 delay(const Tendril& t) { return t.delay; }
  static uint32 eraseSpeedCopy(const Tendril& t) { return t.eraseSpeedCopy; }
  static int32 eraseMode(const Tendril& t) { return t.eraseMode; }
  static int32 eraseSpeed(const Tendril& t) { return t.eraseSpeed; }
  static int32 colormapKind(const Tendril& t) { return t.colormapKind; }
  static bool brightColors(const Tendril& t) { return t.brightColors; }
  static void GrowCurve(Tendril& t, BView* view) { t.GrowCurve(view); }
};
