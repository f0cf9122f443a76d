// Reaches Fireworks' private state for the tests.
#pragma once

#include "Fireworks.h"

struct FireworksProbe {
  static projectile* pool(Fireworks& f) { return f.projectiles; }
  static projectile* freeList(Fireworks& f) { return f.freeList; }
  static uint32 count(const Fireworks& f) { return f.count; }
  static uint32 frequency(const Fireworks& f) { return f.frequency; }
  static uint32 scatter(const Fireworks& f) { return f.scatter; }
  static rgb_color foreground(const Fireworks& f) { return f.foreground; }
  static rgb_color background(const Fireworks& f) { return f.background; }
  static int32 viewWidth(const Fireworks& f) { return f.viewWidth; }
  static int32 viewHeight(const Fireworks& f) { return f.viewHeight; }
  // The live area Draw checks against, as a launch would have measured it.
  static void SetViewSize(Fireworks& f, int32 width, int32 height) {
    f.viewWidth = width;
    f.viewHeight = height;
  }
  // Records in use, in array order.
  static int32 InUse(Fireworks& f) {
    int32 n = 0;
    for (uint32 i = 0; i < f.count; ++i) n += !f.projectiles[i].onFreeList;
    return n;
  }
};
