// Interference rings: every pixel coloured by its squared distance to a
// random centre, wrapped round a closed colour ramp; one whole picture per
// tick.
#pragma once

#include "GraphicsDefs.h"
#include "Message.h"
#include "SupportDefs.h"
#include "Umbra.h"

class BView;

class Fringe : public Umbra {
 public:
  // Colours of the ramp at most. More rings than this are not told apart on
  // any screen, and a negative setting read as unsigned would otherwise ask
  // for billions of entries.
  static constexpr uint32 kMaxColors = 65536;

  Fringe(BMessage* settings, image_id image);
  ~Fringe() override;

  status_t StartSaver(BView* view, bool preview) override;
  void Draw(BView* view, int32 frame) override;
  void StartConfig(BView* view) override;
  void StopConfig() override;
  status_t SaveState(BMessage* into) const override;

 private:
  friend struct FringeProbe;

  // New end colours and a new ramp between them.
  void init_fringe(BView* view);
  // One picture, row by row, until done or the user is back.
  void fringe(BView* view);

  rgb_color background;
  rgb_color foreground;
  uint32 offset;
  rgb_color* colorMap;
  uint32 ncolors;
  bool randomColors;
  uint32 delay;
  int32 viewWidth;
  int32 viewHeight;
  bool preview;
};
