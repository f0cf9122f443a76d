// Worms that crawl two pixels a step on a wrap-around grid, turning to their
// preferred side whenever they can, so that they wind into square spirals.
#pragma once

#include "GraphicsDefs.h"
#include "Message.h"
#include "SupportDefs.h"
#include "Umbra.h"
#include "View.h"

// One worm: its head, where it is going and the colour it draws in.
struct worm {
  int32 x;
  int32 y;
  int32 heading;    // 0 up, 1 right, 2 down, 3 left; +4 when it turns clockwise first
  int32 color;      // index into the colour map
  int32 colorStep;  // added to color at every step
};

class Turnworm : public Umbra {
 public:
  Turnworm(BMessage* settings, image_id image);
  ~Turnworm() override;

  status_t StartSaver(BView* view, bool preview) override;
  void Draw(BView* view, int32 frame) override;
  void StartConfig(BView* view) override;
  void StopConfig() override;
  status_t SaveState(BMessage* into) const override;

  void do_worm(BView* view, worm* w);

 private:
  friend struct TurnwormProbe;

  // Frees the cells of grid row `row` and paints it in the low colour.
  void clear_row(BView* view, int32 row);
  // Marks and plots one cell of a worm's trail.
  void plot_cell(BView* view, int32 x, int32 y);

  rgb_color background;
  rgb_color foreground;
  uint32 fill;
  uint32 count;
  uint32 ncolors;
  uint32 delay;
  double disorder;
  bool cycle;
  double handedness;
  int32 viewWidth = 1;
  int32 viewHeight = 1;
  double fillFraction = 0.75;
  int32 filledCells = 0;
  int32 dx[4] = {};
  int32 dy[4] = {};
  int32* occupied = nullptr;
  int32 clearRow = 1;
  worm* worms = nullptr;
  rgb_color* colorMap = nullptr;
};
