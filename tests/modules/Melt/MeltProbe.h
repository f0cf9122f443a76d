// Reaches Melt's private state and helpers for the tests.
#pragma once

#include "Melt.h"

// Forwards to Melt's members so that tests can read them, call its table choosers and force a mode
// without a run. Functions that take a Melt work on that object, while the others reach static
// members and need none. Tables come back as pointers, which lets a test check which table was
// chosen and not just what it holds.
struct MeltProbe {
  static uint32 delay(const Melt& m) { return m.delay; }
  static int32 mode(const Melt& m) { return m.mode; }
  static bool preview(const Melt& m) { return m.preview; }
  static int32 viewWidth(const Melt& m) { return m.viewWidth; }
  static int32 viewHeight(const Melt& m) { return m.viewHeight; }
  static int32 activeMode(const Melt& m) { return m.activeMode; }
  static void setActiveMode(Melt& m, int32 mode) { m.activeMode = mode; }
  // Shared by all Melt objects, so the result reflects whichever Draw ran last.
  static const int32* bias() { return Melt::bias; }

  static const int32* TableForMode(int32 mode) { return Melt::TableForMode(mode); }
  static const int32* TableTowardsCentre(int32 mode, int32 x, int32 y, int32 cx, int32 cy) {
    return Melt::TableTowardsCentre(mode, x, y, cx, cy);
  }

  static const int32* no_bias() { return Melt::no_bias; }
  static const int32* up_bias() { return Melt::up_bias; }
  static const int32* down_bias() { return Melt::down_bias; }
  static const int32* left_bias() { return Melt::left_bias; }
  static const int32* right_bias() { return Melt::right_bias; }
  static const int32* upleft_bias() { return Melt::upleft_bias; }
  static const int32* downleft_bias() { return Melt::downleft_bias; }
  static const int32* upright_bias() { return Melt::upright_bias; }
  static const int32* downright_bias() { return Melt::downright_bias; }
};
