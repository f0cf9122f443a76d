// Tangled curves whose segments grow and turn ever faster, one curve per
// tick, cleared by an erase transition every 30 to 129 curves.
#pragma once

#include "GraphicsDefs.h"
#include "Message.h"
#include "SupportDefs.h"
#include "Umbra.h"

class BView;

// The curve being drawn and the countdown to the next erase.
struct GrowthState {
  int32 angle;  // running turn value; its additions wrap modulo 2^32
  float lastX, lastY;  // start of the current segment, curve units from the centre
  float nextX, nextY;  // its end
  int32 segments;      // 100 .. 3099
  int32 curvesLeft;    // curves still to draw before the next erase
  int32 scale;         // curve units per view unit
  int32 angleStep;     // 60 .. 779
  float centerX, centerY;  // the curve's centre in view coordinates
};

class Tendril : public Umbra {
 public:
  // A colour map larger than this shows nothing new and only costs memory;
  // a negative "ncolors" (huge as unsigned) is brought down to it.
  static constexpr uint32 kMaxColors = 65536;

  Tendril(BMessage* settings, image_id image);
  ~Tendril() override;

  status_t StartSaver(BView* view, bool preview) override;
  void Draw(BView* view, int32 frame) override;
  void StartConfig(BView* view) override;
  void StopConfig() override;
  status_t SaveState(BMessage* into) const override;

 private:
  friend struct TendrilProbe;

  void NewColorMap();
  // Draws the curve described by state's centre, segments, scale and step.
  void GrowCurve(BView* view);

  GrowthState* state;
  uint32 delay;
  uint32 ncolors;
  uint32 eraseSpeedCopy;
  int32 colormapKind;
  bool brightColors;
  rgb_color* colorMap;
};
