// A landscape of hills on a 50 x 50 height grid, drawn in an oblique view one
// facet per tick, with a two-second pause between landscapes.
#pragma once

#include "GraphicsDefs.h"
#include "Message.h"
#include "SupportDefs.h"
#include "Umbra.h"
#include "View.h"

class Peaks : public Umbra {
 public:
  static constexpr int32 kGridSize = 50;

  Peaks(BMessage* settings, image_id image);
  ~Peaks() override;

  status_t StartSaver(BView* view, bool preview) override;
  void Draw(BView* view, int32 frame) override;
  void StartConfig(BView* view) override;
  void StopConfig() override;
  status_t SaveState(BMessage* into) const override;

  void spread(int32 grid[kGridSize][kGridSize], int32 x, int32 y);
  void drawapeaks(BView* view);
  void init_peaks();

 private:
  friend struct PeaksProbe;

  // Screen position of grid point (i, j) at height h.
  BPoint project(int32 i, int32 j, int32 h) const;
  // The colours the map really has: "ncolors" kept within 1 .. kMaxColors.
  uint32 colorCount() const;

  uint32 delay;
  int32 count;
  int32 cycles;
  uint32 ncolors;
  int32 smallView = 0;
  int32 viewWidth = 0;
  int32 viewHeight = 0;
  int32 facetX = 0;
  int32 facetY = 0;
  int32 colorOffset = 0;
  int32 stage = 0;
  // Flat before the first landscape; never cleared afterwards.
  int32 heights[kGridSize][kGridSize] = {};
  int32 colorsSet = 0;
  rgb_color* colorMap = nullptr;
};
