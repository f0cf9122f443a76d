// The window a module's view lives in: only what the screen lookup needs.
#pragma once

#include "Rect.h"

class BWindow {
 public:
  explicit BWindow(BRect frame) : fFrame(frame) {}
  virtual ~BWindow() = default;
  BRect Frame() const { return fFrame; }

 private:
  BRect fFrame;
};
