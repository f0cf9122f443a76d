// Reaches Wavetrail's private state for the tests.
#pragma once

#include "Wavetrail.h"

// Static accessors only, so no probe object is needed; reaching private members relies on
// Wavetrail granting this struct access. The pointers lead to the saver's live arrays, not to
// copies, and carry no length.
struct WavetrailProbe {
  static rgb_color* colorMap(Wavetrail& w) { return w.colorMap; }
  static BPoint* points(Wavetrail& w) { return w.points; }
  static int32 lineCount(const Wavetrail& w) { return w.lineCount; }
  static int32 pointsPerFrame(const Wavetrail& w) { return w.pointsPerFrame; }
  static float lineStepX(const Wavetrail& w) { return w.lineStepX; }
  static float lineStepY(const Wavetrail& w) { return w.lineStepY; }
  static float pointStepX(const Wavetrail& w) { return w.pointStepX; }
  static float pointStepY(const Wavetrail& w) { return w.pointStepY; }
  static float scaleX(const Wavetrail& w) { return w.scaleX; }
  static float scaleY(const Wavetrail& w) { return w.scaleY; }
  // The two phases come back as references, so a test can set them as well as read them; the
  // scalars around them are returned by value.
  static float& phaseX(Wavetrail& w) { return w.phaseX; }
  static float& phaseY(Wavetrail& w) { return w.phaseY; }
  static uint32 stepCount(const Wavetrail& w) { return w.stepCount; }
  static float radius(const Wavetrail& w) { return w.radius; }
  static uint32 colorIndex(const Wavetrail& w) { return w.colorIndex; }
  static const float* sineTable(const Wavetrail& w) { return w.sineTable; }
};
