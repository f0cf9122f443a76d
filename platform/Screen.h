// The screen a window is on, and a way to grab its picture.
#pragma once

#include "GraphicsDefs.h"
#include "Rect.h"
#include "SupportDefs.h"

class BBitmap;
class BWindow;

struct screen_id {
  int32 id;
};

extern const screen_id B_MAIN_SCREEN_ID;

class BScreen {
 public:
  explicit BScreen(screen_id id = B_MAIN_SCREEN_ID);
  explicit BScreen(BWindow* window);

  bool IsValid() const;
  BRect Frame() const;
  color_space ColorSpace() const;
  // A new bitmap of the screen (or of area), which the caller deletes.
  status_t GetBitmap(BBitmap** bitmap, bool drawCursor = true, BRect* area = nullptr);
};
