/*
 * Paints a picture by recursive halving, starting from the whole view on each Draw. The
 * constructor bounds the settings that end the recursion and builds the colour table once.
 * StartSaver sets the low colour that Draw clears with and panels outlines with, so it must come
 * before Draw. The position in the colour table carries over from one picture to the next.
 */
#include "Panels.h"

#include <cmath>
#include <cstdlib>

#include "View.h"
#include "colors.h"

namespace {

const char kTitle[] = "Panels \xE2\x80\x93 an Umbra hack";
const char kCredits[] =
    "The screen is cut in half, across or along, and each half again, "
    "with a chance of stopping that grows with every cut, until each piece "
    "is filled with a colour of its own and outlined.\n\n"
    "Idea and code by the Umbra developers.";

const rgb_color White = {255, 255, 255, 255};
const rgb_color Black = {0, 0, 0, 255};

}  // namespace

Panels::Panels(BMessage* settings, image_id image)
    : Umbra(settings, image), colorMap{}, currentColor(0), colorCount(1) {
  GetRGBColor(settings, "foreground", White, &foreground);
  GetRGBColor(settings, "background", Black, &background);
  delay = static_cast<uint32>(GetInt32(settings, "delay", 5));
  maxDepth = static_cast<uint32>(GetInt32(settings, "maxDepth", 12));
  minWidth = static_cast<uint32>(GetInt32(settings, "minWidth", 20));
  minHeight = static_cast<uint32>(GetInt32(settings, "minHeight", 20));
  ncolors = GetInt32(settings, "ncolors", 64);

  SetTickSize(static_cast<bigtime_t>(static_cast<uint64>(delay) * 1000000u));

  // panels divides by maxDepth, so it must not be zero. It also limits the recursion, because a
  // remainder is always below maxDepth and the test there succeeds at that depth at the latest.
  if (maxDepth == 0) maxDepth = 1;
  if (maxDepth > kMaxDepth) maxDepth = kMaxDepth;
  // With a minimum of 0 no piece would ever count as too small, and only the depth test would end
  // the cutting.
  if (minWidth < kMinPiece) minWidth = kMinPiece;
  if (minHeight < kMinPiece) minHeight = kMinPiece;

  if (ncolors > 0) {
    // The table has room for kMaxColors; more would be written past it.
    int32 count = ncolors < kMaxColors ? ncolors : kMaxColors;
    // count goes in as the number wanted and is read back as the number made, which is what the
    // index in panels must stay below.
    make_random_colormap(colorMap, &count, false);
    colorCount = static_cast<uint32>(count);
  } else {
    // No colours asked for: every panel takes the foreground.
    colorMap[0] = foreground;
    colorCount = 1;
  }
}

Panels::~Panels() = default;

status_t Panels::StartSaver(BView* view, bool) {
  view->SetLowColor(background);
  view->SetHighColor(foreground);
  return B_OK;
}

void Panels::Draw(BView* view, int32) {
  view->FillRect(view->Bounds(), B_SOLID_LOW);
  panels(view, view->Bounds(), 0);
}

void Panels::panels(BView* view, BRect rect, uint32 depth) {
  const uint64 r = static_cast<uint64>(random());
  // Compared as wide signed numbers: a piece is never narrower than 0, and
  // any setting up to the largest unsigned value compares as itself.
  const int64 w = static_cast<int64>(std::ceil(rect.right - rect.left));
  const int64 h = static_cast<int64>(std::ceil(rect.bottom - rect.top));
  // The chance of stopping is about depth / maxDepth: none at depth 0, so a large enough view is
  // always cut at least once, 3 in 12 at depth 3 with the default, and certain at depth 12. Too
  // small a width or height stops the cutting in both directions.
  if (r % maxDepth < depth || w < static_cast<int64>(minWidth) ||
      h < static_cast<int64>(minHeight)) {
    // Advancing before use gives successive panels successive colours. With a single colour the
    // index returns to 0 each time.
    if (++currentColor >= colorCount) currentColor = 0;
    view->SetHighColor(colorMap[currentColor]);
    view->FillRect(rect, B_SOLID_HIGH);
    // Stroked after the fill, which would otherwise cover the outline.
    view->StrokeRect(rect, B_SOLID_LOW);
    return;
  }

  if (random() & 1) {
    const float half = (rect.right - rect.left) * 0.5f;
    const float mid = rect.left + half;
    // The two halves share the edge at mid: 0 to 639 becomes 0 to 319.5 and 319.5 to 639. The
    // first half is finished completely before the second begins, so the second paints last along
    // that edge.
    panels(view, BRect(rect.left, rect.top, mid, rect.bottom), depth + 1);
    panels(view, BRect(mid, rect.top, mid + half, rect.bottom), depth + 1);
  } else {
    const float half = (rect.bottom - rect.top) * 0.5f;
    const float mid = rect.top + half;
    panels(view, BRect(rect.left, rect.top, rect.right, mid), depth + 1);
    panels(view, BRect(rect.left, mid, rect.right, mid + half), depth + 1);
  }
}

void Panels::StartConfig(BView* view) { AddInfo(view, AddTitle(view, kTitle), kCredits, nullptr); }

void Panels::StopConfig() {}

// maxDepth, minWidth and minHeight are saved as bounded by the constructor, so a maxDepth of 0 is
// written back as 1.
status_t Panels::SaveState(BMessage* into) const {
  Umbra::SaveState(into);
  PutInt32(into, "delay", static_cast<int32>(delay));
  PutInt32(into, "maxDepth", static_cast<int32>(maxDepth));
  PutInt32(into, "minWidth", static_cast<int32>(minWidth));
  PutInt32(into, "minHeight", static_cast<int32>(minHeight));
  PutInt32(into, "ncolors", ncolors);
  PutRGBColor(into, "background", &background);
  PutRGBColor(into, "foreground", &foreground);
  return B_OK;
}

UMBRA_EXPORT BScreenSaver* instantiate_screen_saver(BMessage* settings, image_id image) {
  return new Panels(settings, image);
}
