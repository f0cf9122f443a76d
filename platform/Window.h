// The window a module's view lives in: what the screen lookup needs, and
// where a view's Sync goes.
#pragma once

#include "Rect.h"

class BWindow {
 public:
  explicit BWindow(BRect frame) : fFrame(frame) {}
  virtual ~BWindow() = default;
  BRect Frame() const { return fFrame; }
  // A view in this window finished drawing (BView::Sync): a live host shows
  // the picture here; offline hosts need nothing.
  virtual void Sync() {}

 private:
  BRect fFrame;
};
