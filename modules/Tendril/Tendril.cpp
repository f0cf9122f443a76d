/*
 * Draws one curve per Draw call with random centre, length and turning rate, all sent as a single
 * line array. StartSaver creates the state and the colour map that Draw uses without checking, so
 * it must run first. Draw counts the curves down, erases and changes colours when the count runs
 * out, then fills in the state that GrowCurve works from.
 */
#include "Tendril.h"

#include <cmath>
#include <cstdlib>

#include "Rect.h"
#include "View.h"
#include "compat.h"
#include "erase.h"

namespace {

const char kTitle[] = "Tendril \xE2\x80\x93 an Umbra hack";
const char kCredits[] =
    "Curves that grow longer and turn faster with every segment, until the "
    "screen is tangled and an eraser sweeps it clean.\n\n"
    "Written by the Umbra developers.";

// A random position along an extent of the view. A view of zero width or
// height would divide by zero here; its curves then start on the edge.
float random_along(float extent) {
  // A double holds the value of random() exactly, and fmod also accepts a fractional extent, which
  // an integer remainder would not.
  const double r = static_cast<double>(random());
  return extent > 0 ? static_cast<float>(std::fmod(r, extent)) : 0.0f;
}

}  // namespace

Tendril::Tendril(BMessage* settings, image_id image)
    : Umbra(settings, image), state(nullptr), colorMap(nullptr) {
  delay = static_cast<uint32>(GetInt32(settings, "delay", 200000));
  ncolors = static_cast<uint32>(GetInt32(settings, "ncolors", 64));
  eraseSpeedCopy = static_cast<uint32>(GetInt32(settings, "eraseSpeed", 400));
  eraseMode = GetInt32(settings, "eraseMode", -1);
  colormapKind = GetInt32(settings, "colormapKind", -1);
  brightColors = GetBool(settings, "brightColors", false);

  // Every segment picks one of ncolors colours, so there must be one; and a
  // negative count would ask for a map of billions.
  if (ncolors == 0) ncolors = 1;
  if (ncolors > kMaxColors) ncolors = kMaxColors;

  SetTickSize(static_cast<bigtime_t>(delay));
}

Tendril::~Tendril() {
  delete state;
  delete[] colorMap;
}

void Tendril::NewColorMap() {
  // The old map is released first, since this runs at each start and again after each erase.
  delete[] colorMap;
  colorMap = make_compat_colormap(ncolors, colormapKind, brightColors);
}

status_t Tendril::StartSaver(BView*, bool) {
  // The state is kept over restarts and freed in the destructor; only the countdown is drawn anew
  // here.
  if (state == nullptr) state = new GrowthState;
  state->curvesLeft = static_cast<int32>(random() % 100 + 30);
  NewColorMap();
  return B_OK;
}

void Tendril::Draw(BView* view, int32 frame) {
  if (frame == 0) {
    view->FillRect(view->Bounds(), B_SOLID_LOW);
    view->Sync();
  }

  state->curvesLeft -= 1;
  // The tick that erases goes on to draw a curve as well, the first on the clean view and in the
  // new colours.
  if (state->curvesLeft == 0) {
    erase_full_window(view, eraseSpeedCopy, eraseMode);
    state->curvesLeft = static_cast<int32>(random() % 100 + 30);
    NewColorMap();
  }

  BRect bounds = view->Bounds();
  state->centerX = random_along(bounds.right - bounds.left);
  bounds = view->Bounds();
  state->centerY = random_along(bounds.bottom - bounds.top);
  state->angleStep = static_cast<int32>(random() % 720 + 60);
  state->segments = static_cast<int32>(random() % 3000 + 100);
  // Multiplying by the segment count keeps curves of different lengths comparable on screen. The
  // last steps are about 57.3 units times the segment count long, so dividing by 10 to 19 times
  // that count leaves roughly 3 to 5.7 view units for the longest segment, however many there are.
  state->scale = static_cast<int32>(random() % 10 + 10) * state->segments;

  GrowCurve(view);
}

void Tendril::GrowCurve(BView* view) {
  GrowthState& s = *state;
  s.angle = 0;
  s.lastX = s.lastY = 0;
  // The first segment is one unit long to the right, whatever the random values are.
  s.nextX = 1.0f;
  s.nextY = 0;

  // The loop below adds exactly this many lines, the number the array is opened for.
  view->BeginLineArray(s.segments);
  for (int32 i = 0; i < s.segments; ++i) {
    const BPoint start(s.lastX / s.scale + s.centerX, s.lastY / s.scale + s.centerY);
    const BPoint end(s.nextX / s.scale + s.centerX, s.nextY / s.scale + s.centerY);
    // The map was made for ncolors entries and the constructor keeps that at 1 or more, so the
    // remainder is a valid index.
    const rgb_color color = colorMap[static_cast<uint32>(random()) % ncolors];
    view->AddLine(start, end, color);

    // The turn value is meant to wrap like a 32-bit register.
    s.angle = static_cast<int32>(static_cast<uint32>(s.angle) +
                                 static_cast<uint32>(i) * static_cast<uint32>(s.angleStep));
    // The old end becomes the new start, so the curve has no gaps. By now angle is angleStep times
    // 0 + 1 + ... + i: with a step of 60 it runs 0, 60, 180, 360. The length grows with i too, and
    // i = 0 adds nothing, which makes the second segment a single point.
    s.lastX = s.nextX;
    s.lastY = s.nextY;
    s.nextX = static_cast<float>(s.nextX + std::cos(s.angle) * 360.0 / 6.283185307179586 * i);
    s.nextY = static_cast<float>(s.nextY + std::sin(s.angle) * 360.0 / 6.283185307179586 * i);
  }
  view->EndLineArray();
  view->Sync();
}

void Tendril::StartConfig(BView* view) { AddInfo(view, AddTitle(view, kTitle), kCredits, nullptr); }

void Tendril::StopConfig() {}

// ncolors is saved as bounded by the constructor, so 0 is written back as 1.
status_t Tendril::SaveState(BMessage* into) const {
  Umbra::SaveState(into);
  PutInt32(into, "delay", static_cast<int32>(delay));
  PutInt32(into, "ncolors", static_cast<int32>(ncolors));
  PutInt32(into, "colormapKind", colormapKind);
  PutBool(into, "brightColors", brightColors);
  return B_OK;
}

UMBRA_EXPORT BScreenSaver* instantiate_screen_saver(BMessage* settings, image_id image) {
  return new Tendril(settings, image);
}
