#include "Template.h"

#include <cmath>
#include <cstdlib>

#include "Point.h"
#include "Rect.h"
#include "compat.h"
#include "erase.h"

namespace {

constexpr rgb_color kBlack = {0, 0, 0, 255};
constexpr rgb_color kWhite = {255, 255, 255, 255};
// Discs a tick at most, so that a huge "count" cannot stall the host, and
// colours in the map at most, so that a huge "ncolors" costs no memory.
constexpr int32 kMaxCount = 10000;
constexpr int32 kMaxColors = 65536;

// The panel: the module's name with the family's suffix, then the credits.
const char kTitle[] = "Template \xE2\x80\x93 an Umbra hack";
const char kCredits[] =
    "Discs in the colours of a colour map, dropped a few at a time and "
    "cleared now and then by a screen-erase transition.\n\n"
    "The module to copy when writing a new one.";

// Views are measured as their right and bottom edges, rounded up.
int32 ceil_extent(float extent) { return static_cast<int32>(std::ceil(extent)); }

// A random number in 0 … n − 1; a range of nothing gives 0.
int32 random_below(int32 n) { return n > 0 ? static_cast<int32>(random() % n) : 0; }

}  // namespace

Template::Template(BMessage* settings, image_id image) : Umbra(settings, image) {
  delay = GetInt32(settings, "delay", 100000);
  count = GetInt32(settings, "count", 12);
  clearEvery = GetInt32(settings, "clearEvery", 150);
  ncolors = GetInt32(settings, "ncolors", 32);
  colormapKind = GetInt32(settings, "colormapKind", -1);
  sizeRatio = GetDouble(settings, "sizeRatio", 0.08);
  outline = GetBool(settings, "outline", true);
  GetRGBColor(settings, "outlineColor", kWhite, &outlineColor);
  // Values that would make no sense are kept within bounds where they are
  // used, so that SaveState writes back what the user gave.
  SetTickSize(delay > 1000 ? delay : 1000);
}

Template::~Template() { delete[] colorMap; }

status_t Template::StartSaver(BView* view, bool) {
  const BRect bounds = view->Bounds();
  viewWidth = ceil_extent(bounds.right - bounds.left);
  viewHeight = ceil_extent(bounds.bottom - bounds.top);
  view->SetLowColor(kBlack);
  delete[] colorMap;
  colorMap = make_compat_colormap(static_cast<uint32>(colorCount()), colormapKind, true);
  return B_OK;
}

int32 Template::colorCount() const {
  if (ncolors < 1) return 1;
  return ncolors < kMaxColors ? ncolors : kMaxColors;
}

void Template::Draw(BView* view, int32 frame) {
  if (frame == 0) {
    view->FillRect(view->Bounds(), B_SOLID_LOW);
  } else if (clearEvery > 0 && frame % clearEvery == 0) {
    // Runs to its end inside this Draw, pausing between steps, and stops
    // early once the user is back.
    erase_full_window(view, static_cast<uint32>(eraseSpeed), eraseMode);
    delete[] colorMap;
    colorMap = make_compat_colormap(static_cast<uint32>(colorCount()), colormapKind, true);
  }

  const int32 colors = colorCount();
  const int32 shorter = viewWidth < viewHeight ? viewWidth : viewHeight;
  // At least one pixel, at most the shorter side; a NaN counts as nothing.
  double radius = sizeRatio * shorter;
  if (!(radius >= 1)) radius = 1;
  if (radius > shorter) radius = shorter > 1 ? shorter : 1;
  const int32 largest = static_cast<int32>(radius);
  const int32 discs = count < kMaxCount ? count : kMaxCount;
  for (int32 i = 0; i < discs; ++i) {
    const float x = static_cast<float>(random_below(viewWidth));
    const float y = static_cast<float>(random_below(viewHeight));
    const float r = static_cast<float>(1 + random_below(largest));
    view->SetHighColor(colorMap[random_below(colors)]);
    view->FillEllipse(BPoint(x, y), r, r);
    if (outline) {
      // The framework's polyline helper draws in the high colour.
      BPoint diamond[5] = {BPoint(x, y - r), BPoint(x + r, y), BPoint(x, y + r), BPoint(x - r, y),
                           BPoint(x, y - r)};
      view->SetHighColor(outlineColor);
      XDrawLines(view, diamond, 5);
    }
  }
  view->Sync();
}

void Template::StartConfig(BView* view) { AddInfo(view, AddTitle(view, kTitle), kCredits, nullptr); }

void Template::StopConfig() {}

status_t Template::SaveState(BMessage* into) const {
  Umbra::SaveState(into);
  PutInt32(into, "delay", delay);
  PutInt32(into, "count", count);
  PutInt32(into, "clearEvery", clearEvery);
  PutInt32(into, "ncolors", ncolors);
  PutInt32(into, "colormapKind", colormapKind);
  PutDouble(into, "sizeRatio", sizeRatio);
  PutBool(into, "outline", outline);
  PutRGBColor(into, "outlineColor", &outlineColor);
  return B_OK;
}

// The plug-in's one export: the host calls it with the module's record.
UMBRA_EXPORT BScreenSaver* instantiate_screen_saver(BMessage* settings, image_id image) {
  return new Template(settings, image);
}
