// Reaches Chaosgame's private state for the tests.
#pragma once

#include "Chaosgame.h"

// Static readers over a const Chaosgame, so that a test can check its state between StartSaver and
// Draw calls. An index k goes straight to the member array with no range check.
struct ChaosgameProbe {
  static int32 viewWidth(const Chaosgame& c) { return c.viewWidth; }
  static int32 viewHeight(const Chaosgame& c) { return c.viewHeight; }
  static int32 currentX(const Chaosgame& c) { return c.currentX; }
  static int32 currentY(const Chaosgame& c) { return c.currentY; }
  static int32 pointsPerFrame(const Chaosgame& c) { return c.pointsPerFrame; }
  static int32 cornerCount(const Chaosgame& c) { return c.cornerCount; }
  static int32 batchCount(const Chaosgame& c, int32 k) { return c.batchCount[k]; }
  static int32 cornerColor(const Chaosgame& c, int32 k) { return c.cornerColor[k]; }
  // The object's own buffer, not a copy: null for a corner that no run has used yet, and kept
  // across StartSaver calls. Draw leaves the frame's points in it though batchCount is 0 again.
  static BPoint* cornerPoints(const Chaosgame& c, int32 k) { return c.cornerPoints[k]; }
  static BPoint corner(const Chaosgame& c, int32 k) { return c.corner[k]; }
  static rgb_color* colorMap(const Chaosgame& c) { return c.colorMap; }
  static uint32 colorCount(const Chaosgame& c) { return c.colorCount(); }
  static uint32 cycles(const Chaosgame& c) { return c.cycles; }
  static uint32 ncolors(const Chaosgame& c) { return c.ncolors; }
  static int32 count(const Chaosgame& c) { return c.count; }
  static int32 size(const Chaosgame& c) { return c.size; }
  static int32 colormapKind(const Chaosgame& c) { return c.colormapKind; }
};
