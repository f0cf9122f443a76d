#include "Screen.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Bitmap.h"
#include "Canvas.h"
#include "private/HostHooks.h"

const screen_id B_MAIN_SCREEN_ID = {0};

namespace umbra {

namespace {
const Canvas* g_screenPicture = nullptr;
}  // namespace

void set_screen_picture(const Canvas* picture) { g_screenPicture = picture; }

const Canvas* screen_picture() { return g_screenPicture; }

}  // namespace umbra

// There is one screen; whichever window or id a screen is made for, it is
// the picture the host set.
BScreen::BScreen(screen_id) {}

BScreen::BScreen(BWindow*) {}

bool BScreen::IsValid() const { return umbra::screen_picture() != nullptr; }

BRect BScreen::Frame() const {
  const umbra::Canvas* picture = umbra::screen_picture();
  if (!picture) return BRect();
  return BRect(0, 0, static_cast<float>(picture->width() - 1), static_cast<float>(picture->height() - 1));
}

color_space BScreen::ColorSpace() const { return B_RGB32; }

status_t BScreen::GetBitmap(BBitmap** bitmap, bool drawCursor, BRect* area) {
  if (!bitmap) return B_BAD_VALUE;
  *bitmap = nullptr;
  const umbra::Canvas* picture = umbra::screen_picture();
  if (!picture || picture->width() == 0 || picture->height() == 0) return B_ERROR;

  // The area in whole pixels (edges inclusive, rounded as the canvas rounds),
  // cut to the screen.
  int64 l = 0, t = 0, r = picture->width() - 1, b = picture->height() - 1;
  if (area) {
    const double e[4] = {area->left, area->top, area->right, area->bottom};
    for (double v : e)
      if (!std::isfinite(v)) return B_BAD_VALUE;
    auto px = [](double v) { return static_cast<int64>(std::floor(std::clamp(v, -1.0e9, 1.0e9) + 0.5)); };
    l = std::max<int64>(l, px(e[0]));
    t = std::max<int64>(t, px(e[1]));
    r = std::min<int64>(r, px(e[2]));
    b = std::min<int64>(b, px(e[3]));
    if (l > r || t > b) return B_BAD_VALUE;
  }
  auto* copy = new BBitmap(BRect(0, 0, static_cast<float>(r - l), static_cast<float>(b - t)), B_RGB32);
  auto* out = static_cast<umbra::pixel_t*>(copy->Bits());
  const size_t w = static_cast<size_t>(r - l + 1);
  for (int64 y = t; y <= b; ++y)
    std::memcpy(out + static_cast<size_t>(y - t) * w, picture->row(static_cast<int32>(y)) + l,
                w * sizeof(umbra::pixel_t));
  // No cursor is drawn: the picture has none, whatever drawCursor asks.
  (void)drawCursor;
  *bitmap = copy;
  return B_OK;
}
