// Melting screen: random blocks of the picture on the screen copied one
// pixel aside, again and again, so that the image drifts, drips or shuffles.
#pragma once

#include "Message.h"
#include "SupportDefs.h"
#include "Umbra.h"

class BView;

class Melt : public Umbra {
 public:
  // Direction codes: where a copied block goes.
  static constexpr int32 kLeft = 101;
  static constexpr int32 kRight = 102;
  static constexpr int32 kUp = 103;
  static constexpr int32 kDown = 104;
  // Block moves per frame.
  static constexpr int32 kStepsPerFrame = 100;

  Melt(BMessage* settings, image_id image);
  ~Melt() override;

  status_t StartSaver(BView* view, bool preview) override;
  void Draw(BView* view, int32 frame) override;
  void StartConfig(BView* view) override;
  void StopConfig() override;
  status_t SaveState(BMessage* into) const override;

 private:
  friend struct MeltProbe;

  // The table a mode draws from; modes 9 and 10 start from no_bias.
  static const int32* TableForMode(int32 mode);
  // Modes 9 (in) and 10 (out): the table for a block centred on (x, y) in a
  // view centred on (cx, cy).
  static const int32* TableTowardsCentre(int32 mode, int32 x, int32 y, int32 cx, int32 cy);
  // Puts the whole screen, shrunk, into the preview.
  static void CaptureScreen(BView* view);

  // Sixteen direction codes each; an entry is picked uniformly.
  static const int32 no_bias[16];
  static const int32 up_bias[16];
  static const int32 down_bias[16];
  static const int32 left_bias[16];
  static const int32 right_bias[16];
  static const int32 upleft_bias[16];
  static const int32 downleft_bias[16];
  static const int32 upright_bias[16];
  static const int32 downright_bias[16];
  // The table in use, shared by every Melt.
  static const int32* bias;

  uint32 delay;
  int32 mode;
  bool preview;
  int32 viewWidth;
  int32 viewHeight;
  int32 activeMode;
};
