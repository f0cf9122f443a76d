// Reaches Peaks' private state for the tests.
#pragma once

#include "Peaks.h"

// Gives tests writable references to the heights, colour map and drawing position of a Peaks, so
// they can set up a scene by hand; the view's measurements come back by value.
struct PeaksProbe {
  using Grid = int32[Peaks::kGridSize][Peaks::kGridSize];
  // Indexed column first, as heights[x][y].
  static Grid& heights(Peaks& p) { return p.heights; }
  static rgb_color* colorMap(Peaks& p) { return p.colorMap; }
  static int32& stage(Peaks& p) { return p.stage; }
  static int32& facetX(Peaks& p) { return p.facetX; }
  static int32& facetY(Peaks& p) { return p.facetY; }
  static int32& colorOffset(Peaks& p) { return p.colorOffset; }
  static int32& colorsSet(Peaks& p) { return p.colorsSet; }
  static int32& count(Peaks& p) { return p.count; }
  static int32 smallView(const Peaks& p) { return p.smallView; }
  static int32 viewWidth(const Peaks& p) { return p.viewWidth; }
  static int32 viewHeight(const Peaks& p) { return p.viewHeight; }
};
