// An off-screen picture in 32-bit pixels.
#pragma once

#include <vector>

#include "GraphicsDefs.h"
#include "Rect.h"
#include "SupportDefs.h"

// Owns a zero-filled pixel buffer that the constructor sizes from inclusive bounds; bounds it
// cannot use leave both sides 0, which InitCheck reports as B_BAD_VALUE.
class BBitmap {
 public:
  BBitmap(BRect bounds, color_space space);
  BBitmap(const BBitmap&) = delete;
  BBitmap& operator=(const BBitmap&) = delete;
  virtual ~BBitmap() = default;

  status_t InitCheck() const { return fWidth > 0 && fHeight > 0 ? B_OK : B_BAD_VALUE; }
  // Edges are inclusive: a width of 640 gives right = 639, and an empty bitmap gives right =
  // bottom = -1.
  BRect Bounds() const { return BRect(0, 0, fWidth - 1, fHeight - 1); }
  color_space ColorSpace() const { return fSpace; }
  // Pixels in the canvas's layout: each the number 0xAARRGGBB (pixel_t in
  // Canvas.h), so bytes blue, green, red, alpha on a little-endian machine.
  void* Bits() { return fPixels.data(); }
  const void* Bits() const { return fPixels.data(); }
  int32 BytesPerRow() const { return fWidth * 4; }
  int32 BitsLength() const { return static_cast<int32>(fPixels.size() * 4); }
  int32 Width() const { return fWidth; }
  int32 Height() const { return fHeight; }

 private:
  int32 fWidth;
  int32 fHeight;
  color_space fSpace;
  std::vector<uint32> fPixels;
};
