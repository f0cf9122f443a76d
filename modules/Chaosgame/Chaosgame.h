// The chaos game: a point jumps halfway towards one of three or four random
// corners and is plotted in that corner's colour; the picture starts anew
// every "cycles" frames.
#pragma once

#include "GraphicsDefs.h"
#include "Message.h"
#include "Point.h"
#include "SupportDefs.h"
#include "Umbra.h"
#include "View.h"

class Chaosgame : public Umbra {
 public:
  static constexpr int32 kMaxCorners = 4;
  // Points per frame at most: four buffers of a million points are 32 MiB,
  // and a frame of more points no longer fits any sensible tick.
  static constexpr int32 kMaxPointsPerFrame = 1 << 20;
  // Colours in the map at most; "ncolors" beyond it (or negative, which is
  // huge as unsigned) would only cost memory.
  static constexpr uint32 kMaxColors = 65536;

  Chaosgame(BMessage* settings, image_id image);
  ~Chaosgame() override;

  status_t StartSaver(BView* view, bool preview) override;
  void Draw(BView* view, int32 frame) override;
  void StartConfig(BView* view) override;
  void StopConfig() override;
  status_t SaveState(BMessage* into) const override;

  void startover();

 private:
  friend struct ChaosgameProbe;

  // The colours the map really has: "ncolors" kept within 1 .. kMaxColors.
  uint32 colorCount() const;

  uint32 delay;
  int32 count;
  uint32 cycles;
  uint32 ncolors;
  int32 size;
  int32 colormapKind;
  int32 viewWidth = 0;
  int32 viewHeight = 0;
  int32 currentX = 0;
  int32 currentY = 0;
  int32 pointsPerFrame = 1;
  int32 cornerCount = 0;
  int32 batchCount[kMaxCorners];
  int32 cornerColor[kMaxCorners];
  BPoint* cornerPoints[kMaxCorners];
  BPoint corner[kMaxCorners];
  rgb_color* colorMap;
};
