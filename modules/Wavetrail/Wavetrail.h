// A drifting figure of points whose coordinates are read from one shaped sine
// table at two rates, changing colour every tick.
#pragma once

#include "GraphicsDefs.h"
#include "Message.h"
#include "Point.h"
#include "SupportDefs.h"
#include "Umbra.h"
#include "View.h"

class Wavetrail : public Umbra {
 public:
  static constexpr int32 kTableSize = 1000;

  Wavetrail(BMessage* settings, image_id image);
  ~Wavetrail() override;

  status_t StartSaver(BView* view, bool preview) override;
  void Draw(BView* view, int32 frame) override;
  void StartConfig(BView* view) override;
  void StopConfig() override;
  status_t SaveState(BMessage* into) const override;

  void initSintab();

 private:
  friend struct WavetrailProbe;

  // The colours the map really has: "ncolors" kept within 1 .. kMaxColors.
  uint32 colorCount() const;

  int32 count;
  uint32 delay;
  int32 cycles;
  uint32 ncolors;
  rgb_color* colorMap = nullptr;
  float lineStepX = 8;
  float lineStepY = 10;
  float pointStepX = 1;
  float pointStepY = 1;
  float scaleX = 1;
  float scaleY = 1;
  float phaseX = 0;
  float phaseY = 0;
  uint32 stepCount = 0;
  int32 pointsPerFrame = 1;
  int32 lineCount = 1;
  float radius = 1;
  float viewWidth = 0;
  float viewHeight = 0;
  uint32 colorIndex = 0;
  float sineTable[kTableSize] = {};
  BPoint* points = nullptr;
};
