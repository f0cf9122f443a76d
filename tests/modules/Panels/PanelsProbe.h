// Reaches Panels' private state for the tests.
#pragma once

#include "Panels.h"

// Lets tests read the private settings, colour table and drawing position of a Panels, and start
// its recursive cutting by hand at a chosen depth.
struct PanelsProbe {
  static rgb_color background(const Panels& p) { return p.background; }
  static rgb_color foreground(const Panels& p) { return p.foreground; }
  static uint32 maxDepth(const Panels& p) { return p.maxDepth; }
  static uint32 minWidth(const Panels& p) { return p.minWidth; }
  static uint32 minHeight(const Panels& p) { return p.minHeight; }
  static uint32 delay(const Panels& p) { return p.delay; }
  static int32 ncolors(const Panels& p) { return p.ncolors; }
  // Points at the object's own table, not a copy, so use it while the Panels is alive.
  static const rgb_color* colorMap(const Panels& p) { return p.colorMap; }
  static uint32 currentColor(const Panels& p) { return p.currentColor; }
  static uint32 colorCount(const Panels& p) { return p.colorCount; }
  static void panels(Panels& p, BView* view, BRect rect, uint32 depth) {
    p.panels(view, rect, depth);
  }
};
