// Symmetric blots: a random walk from the middle of the view, mirrored
// across its centre lines, one whole picture per tick after an erase.
#pragma once

#include "GraphicsDefs.h"
#include "Message.h"
#include "SupportDefs.h"
#include "Umbra.h"

class BView;

class Inkblot : public Umbra {
 public:
  // Steps of one picture, and colours of its ramp. Beyond this a picture
  // takes so long that the tick is lost, and the ramp may not be allocatable.
  static constexpr uint32 kMaxIterations = 1000000;
  // The largest step for which 2 * offset + 1 stays within the range of
  // random(), so that moves are still spread evenly from -offset to +offset.
  static constexpr uint32 kMaxOffset = 0x3FFFFFFF;

  Inkblot(BMessage* settings, image_id image);
  ~Inkblot() override;

  status_t StartSaver(BView* view, bool preview) override;
  void Draw(BView* view, int32 frame) override;
  void StartConfig(BView* view) override;
  void StopConfig() override;
  status_t SaveState(BMessage* into) const override;

 private:
  friend struct InkblotProbe;

  // One step of the walk: a move of -offset .. +offset.
  int32 Move(int32 position);

  rgb_color background;
  rgb_color foreground;
  uint32 iterations;
  uint32 offset;
  uint32 delay;
  bool xsymmetry;
  bool ysymmetry;
  bool monochrome;
  float xlim, ylim;
  rgb_color* ramp;
};
