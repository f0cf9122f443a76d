// Reaches Inkblot's private state for the tests.
#pragma once

#include "Inkblot.h"

// The accessors are static and keep no state, so Inkblot has to name this struct as a friend for
// them to compile. Renaming a private member there means changing its accessor here.
struct InkblotProbe {
  static rgb_color background(const Inkblot& b) { return b.background; }
  static rgb_color foreground(const Inkblot& b) { return b.foreground; }
  static uint32 iterations(const Inkblot& b) { return b.iterations; }
  static uint32 offset(const Inkblot& b) { return b.offset; }
  static bool xsymmetry(const Inkblot& b) { return b.xsymmetry; }
  static bool ysymmetry(const Inkblot& b) { return b.ysymmetry; }
  static bool monochrome(const Inkblot& b) { return b.monochrome; }
  static float xlim(const Inkblot& b) { return b.xlim; }
  static float ylim(const Inkblot& b) { return b.ylim; }
  // Hands out the saver's own pointer, not a copy of the colours, so tests can compare addresses
  // between runs.
  static const rgb_color* ramp(const Inkblot& b) { return b.ramp; }
  static int32 eraseMode(const Inkblot& b) { return b.eraseMode; }
  static int32 eraseSpeed(const Inkblot& b) { return b.eraseSpeed; }
  static int32 Move(Inkblot& b, int32 position) { return b.Move(position); }
};
