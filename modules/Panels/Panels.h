// The view cut recursively in halves, across or along, until the pieces are
// filled with a colour each and outlined; one picture per tick.
#pragma once

#include "GraphicsDefs.h"
#include "Message.h"
#include "Rect.h"
#include "SupportDefs.h"
#include "Umbra.h"

class BView;

class Panels : public Umbra {
 public:
  // Room in the colour table; an "ncolors" above it uses this many.
  static constexpr int32 kMaxColors = 255;
  static constexpr uint32 kMaxDepth = 1000;
  static constexpr uint32 kMinPiece = 2;

  Panels(BMessage* settings, image_id image);
  ~Panels() override;

  status_t StartSaver(BView* view, bool preview) override;
  void Draw(BView* view, int32 frame) override;
  void StartConfig(BView* view) override;
  void StopConfig() override;
  status_t SaveState(BMessage* into) const override;

 private:
  friend struct PanelsProbe;

  // Splits rect in two, or paints it as one panel.
  void panels(BView* view, BRect rect, uint32 depth);

  rgb_color background;
  rgb_color foreground;
  uint32 maxDepth;
  uint32 minWidth;
  uint32 minHeight;
  uint32 delay;
  int32 ncolors;  // as read and saved; colorCount is what is used
  rgb_color colorMap[kMaxColors];
  uint32 currentColor;
  uint32 colorCount;
};
