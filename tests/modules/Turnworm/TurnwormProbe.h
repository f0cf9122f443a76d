// Reaches Turnworm's private state for the tests.
#pragma once

#include "Turnworm.h"

// Gives the tests Turnworm's private arrays, counts and view size. filledCells, clearRow and cell
// return references, so a test can write through them. cell finds its entry row by row, as y *
// viewWidth + x, and does no range check, so the grid must exist and x and y must lie inside the
// view.
struct TurnwormProbe {
  static worm* worms(Turnworm& t) { return t.worms; }
  static int32* occupied(Turnworm& t) { return t.occupied; }
  static rgb_color* colorMap(Turnworm& t) { return t.colorMap; }
  static uint32 count(const Turnworm& t) { return t.count; }
  static uint32 ncolors(const Turnworm& t) { return t.ncolors; }
  static int32 viewWidth(const Turnworm& t) { return t.viewWidth; }
  static int32 viewHeight(const Turnworm& t) { return t.viewHeight; }
  static double fillFraction(const Turnworm& t) { return t.fillFraction; }
  static int32& filledCells(Turnworm& t) { return t.filledCells; }
  static int32& clearRow(Turnworm& t) { return t.clearRow; }
  static const int32* dx(const Turnworm& t) { return t.dx; }
  static const int32* dy(const Turnworm& t) { return t.dy; }
  static int32& cell(Turnworm& t, int32 x, int32 y) { return t.occupied[y * t.viewWidth + x]; }
};
