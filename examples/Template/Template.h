// Template: a module to copy when writing a new one. Each tick it drops a
// few discs in colours of a colour map, each with a diamond outline, and
// clears the view with a screen-erase transition every so many frames.
//
// To start a module of your own: copy this folder, rename the class, the
// files and the name in CMakeLists.txt, and change the settings and Draw.
#pragma once

#include "GraphicsDefs.h"
#include "Message.h"
#include "SupportDefs.h"
#include "Umbra.h"
#include "View.h"

class Template : public Umbra {
 public:
  // Reads the settings from the record the host kept (missing or mistyped
  // fields give their defaults) and sets the tick.
  Template(BMessage* settings, image_id image);
  ~Template() override;

  status_t StartSaver(BView* view, bool preview) override;
  void Draw(BView* view, int32 frame) override;
  void StartConfig(BView* view) override;
  void StopConfig() override;
  // The base keys first, then this module's own, with the same names and
  // types the constructor reads.
  status_t SaveState(BMessage* into) const override;

 private:
  // The colours the map has: "ncolors" kept within 1 … 65536.
  int32 colorCount() const;

  int32 delay;         // "delay": µs between ticks
  int32 count;         // "count": discs a tick
  int32 clearEvery;    // "clearEvery": frames between two erase transitions
  int32 ncolors;       // "ncolors": colours in the map
  int32 colormapKind;  // "colormapKind": -1 any, 0 uniform, 1 smooth, else random
  double sizeRatio;    // "sizeRatio": largest radius, as a part of the shorter side
  bool outline;        // "outline": draw the diamond outlines
  rgb_color outlineColor;  // "outlineColor"

  int32 viewWidth = 0;
  int32 viewHeight = 0;
  rgb_color* colorMap = nullptr;
};
