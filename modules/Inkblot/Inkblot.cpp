/*
 * Draws one whole picture per Draw call: a random walk whose points are plotted with their mirror
 * images. The constructor reads and bounds the settings, and StartSaver measures the view and
 * allocates the colour ramp. Draw relies on both, so StartSaver has to come first. Each picture
 * refills the ramp, erases the view and then walks, giving up early when the idle time drops.
 */
#include "Inkblot.h"

#include <cstdlib>

#include "OS.h"
#include "Point.h"
#include "Rect.h"
#include "View.h"
#include "colors.h"
#include "erase.h"
#include "hsv.h"

namespace {

const char kTitle[] = "Inkblot \xE2\x80\x93 an Umbra hack";
const char kCredits[] =
    "A point wanders from the middle of the screen and leaves its trail "
    "mirrored across the centre lines, like ink pressed between two halves "
    "of a folded sheet.\n\n"
    "Written by the Umbra developers.";

const rgb_color Black = {0, 0, 0, 255};
const rgb_color White = {255, 255, 255, 255};

}  // namespace

Inkblot::Inkblot(BMessage* settings, image_id image)
    : Umbra(settings, image), xlim(0), ylim(0), ramp(nullptr) {
  GetRGBColor(settings, "foreground", White, &foreground);
  GetRGBColor(settings, "background", Black, &background);
  delay = static_cast<uint32>(GetInt32(settings, "delay", 5));
  iterations = static_cast<uint32>(GetInt32(settings, "iterations", 4000));
  xsymmetry = GetBool(settings, "xsymmetry", true);
  ysymmetry = GetBool(settings, "ysymmetry", false);
  offset = static_cast<uint32>(GetInt32(settings, "offset", 4));
  monochrome = GetBool(settings, "monochrome", false);

  // Both settings were converted to unsigned, so a negative one arrives here as a huge number and
  // ends at the upper bound: -1 becomes 4294967295 and then 1000000.
  if (iterations > kMaxIterations) iterations = kMaxIterations;
  if (offset > kMaxOffset) offset = kMaxOffset;

  // The delay is in seconds and the tick in microseconds. Widening before the multiplication
  // matters, because a 32-bit product would wrap from 4295 seconds on.
  SetTickSize(static_cast<bigtime_t>(static_cast<uint64>(delay) * 1000000u));
}

Inkblot::~Inkblot() { delete[] ramp; }

status_t Inkblot::StartSaver(BView* view, bool) {
  const BRect bounds = view->Bounds();
  xlim = bounds.right - bounds.left;
  ylim = bounds.bottom - bounds.top;
  // The ramp is allocated once and kept over restarts; its size stays right because iterations
  // does not change after the constructor.
  if (ramp == nullptr) ramp = new rgb_color[iterations];
  return B_OK;
}

int32 Inkblot::Move(int32 position) {
  // With offset 4 the remainder is 0 to 8 and the move -4 to +4. A negative move is held as its
  // unsigned equivalent, and adding that modulo 2^32 subtracts. Offset 0 gives a divisor of 1, so
  // the point stays put.
  const uint32 move = static_cast<uint32>(random()) % (2 * offset + 1) - offset;
  // A walk with large steps leaves the view and may run past the 32-bit
  // range; it wraps like the register it was written for.
  return static_cast<int32>(static_cast<uint32>(position) + move);
}

void Inkblot::Draw(BView* view, int32) {
  // A later reading below this mark means that the idle time has started over, which ends the
  // picture.
  const bigtime_t mark = idle_time();

  rgb_color base;
  // This random hue colours the whole picture in monochrome mode, but only the first step
  // otherwise.
  hsv_to_rgb(static_cast<int32>(random() % 360), 1.0, 1.0, &base);
  view->SetHighColor(base);
  view->SetLowColor(background);

  if (!monochrome) {
    const int32 hb = static_cast<int32>(random() % 360);
    const int32 ha = static_cast<int32>(random() % 360);
    // A closed ramp always writes its first entry, which an empty ramp
    // does not have.
    if (iterations > 0) {
      int32 count = static_cast<int32>(iterations);
      make_color_ramp(ha, 1.0, 1.0, hb, 1.0, 1.0, ramp, &count, true);
    }
  }

  erase_full_window(view, static_cast<uint32>(eraseSpeed), eraseMode);
  if (idle_time() < mark) return;

  int32 x = static_cast<int32>(xlim * 0.5f);
  int32 y = static_cast<int32>(ylim * 0.5f);
  for (uint32 i = 0; i < iterations; ++i) {
    x = Move(x);
    y = Move(y);

    BPoint points[4];
    uint32 n = 0;
    const float fx = static_cast<float>(x);
    const float fy = static_cast<float>(y);
    // With xlim 800, a point at x 403 has its mirror image at 397. Both symmetries together need
    // the fourth, diagonal point, which fills the array exactly.
    points[n++] = BPoint(fx, fy);
    if (xsymmetry) points[n++] = BPoint(xlim - fx, fy);
    if (ysymmetry) points[n++] = BPoint(fx, ylim - fy);
    if (xsymmetry && ysymmetry) points[n++] = BPoint(xlim - fx, ylim - fy);
    XDrawPoints(view, points, n);
    view->Sync();

    // Set after the points are drawn, so ramp[i] colours step i + 1.
    if (!monochrome) view->SetHighColor(ramp[i]);
    if (idle_time() < mark) return;
  }
}

void Inkblot::StartConfig(BView* view) { AddInfo(view, AddTitle(view, kTitle), kCredits, nullptr); }

void Inkblot::StopConfig() {}

status_t Inkblot::SaveState(BMessage* into) const {
  Umbra::SaveState(into);
  PutInt32(into, "delay", static_cast<int32>(delay));
  PutInt32(into, "iterations", static_cast<int32>(iterations));
  PutInt32(into, "offset", static_cast<int32>(offset));
  PutBool(into, "xsymmetry", xsymmetry);
  PutBool(into, "ysymmetry", ysymmetry);
  PutBool(into, "monochrome", monochrome);
  PutRGBColor(into, "background", &background);
  PutRGBColor(into, "foreground", &foreground);
  return B_OK;
}

UMBRA_EXPORT BScreenSaver* instantiate_screen_saver(BMessage* settings, image_id image) {
  return new Inkblot(settings, image);
}
