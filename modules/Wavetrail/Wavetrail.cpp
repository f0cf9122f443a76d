/*
 * Plots a frame of points each tick in one colour, at positions read from a single sine table
 * through two separately advancing phases. StartSaver sets the radius before initSintab scales the
 * table by it, and prepares the point buffer and colour map that Draw needs. Draw erases the
 * previous frame, fills the buffer, plots it and moves the phases on.
 */
#include "Wavetrail.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "compat.h"

namespace {

constexpr rgb_color kBlack = {0, 0, 0, 255};

// Far more colours than the eye can tell apart; the bound keeps a stray
// "ncolors" (a negative one is huge as unsigned) from asking for gigabytes.
constexpr uint32 kMaxColors = 65536;
// The point buffer is "cycles" points long; past a million points (8 MiB) a
// frame no longer fits a tick anyway.
constexpr int32 kMaxPointsPerFrame = 1 << 20;

const char kTitle[] = "Wavetrail – an Umbra hack";
const char kCredits[] =
    "Trails of points read from one shaped sine table at two rates, drifting "
    "and changing colour every tick.\n\nBy the Umbra developers.";

}  // namespace

Wavetrail::Wavetrail(BMessage* settings, image_id image) : Umbra(settings, image) {
  colorMap = nullptr;
  points = nullptr;
  count = GetInt32(settings, "count", 10);
  delay = static_cast<uint32>(GetInt32(settings, "delay", 30000));
  cycles = GetInt32(settings, "cycles", 1500);
  ncolors = static_cast<uint32>(GetInt32(settings, "ncolors", 64));
  SetTickSize(static_cast<bigtime_t>(delay));
}

Wavetrail::~Wavetrail() {
  delete[] colorMap;
  delete[] points;
}

uint32 Wavetrail::colorCount() const {
  if (ncolors == 0) return 1;
  return ncolors > kMaxColors ? kMaxColors : ncolors;
}

status_t Wavetrail::StartSaver(BView* view, bool) {
  const BRect bounds = view->Bounds();
  viewWidth = bounds.right - bounds.left;
  viewHeight = bounds.bottom - bounds.top;
  const float half = std::min(viewWidth, viewHeight) * 0.5f;
  radius = half > 1 ? half : 1;

  lineStepX = 8;
  lineStepY = 10;
  pointStepX = 1;
  pointStepY = 1;
  stepCount = 0;

  // Only the longer side is stretched: 640 by 480 gives radius 240, scaleX 640 / 480 = 1.33 and
  // scaleY 1.
  const float ratioX = viewWidth / (2 * radius);
  const float ratioY = viewHeight / (2 * radius);
  scaleX = ratioX > 1 ? ratioX : 1;
  scaleY = ratioY > 1 ? ratioY : 1;

  // A count below -1 asks for a random number of lines: -5 gives 1 to 5. Each branch yields at
  // least 1, so Draw can divide by it.
  if (count >= 1) {
    lineCount = count;
  } else if (count >= -1) {
    lineCount = 1;
  } else {
    // -count does not fit 32 bits for the smallest count.
    const int64 lines = random() % -static_cast<int64>(count) + 1;
    lineCount = static_cast<int32>(std::min<int64>(lines, INT32_MAX));
  }

  pointsPerFrame = cycles > 0 ? std::min(cycles, kMaxPointsPerFrame) : 1;
  // Kept across restarts: cycles is set only in the constructor, so the length needed stays the
  // same.
  if (!points) points = new BPoint[pointsPerFrame];

  colorIndex = 0;
  delete[] colorMap;
  colorMap = make_compat_colormap(colorCount(), 0, true);

  initSintab();
  view->SetViewColor(kBlack);
  view->SetLowColor(kBlack);
  return B_OK;
}

void Wavetrail::initSintab() {
  for (int32 i = 0; i < kTableSize; ++i) {
    const float s = static_cast<float>(std::sin(2.0 * i * M_PI / kTableSize));
    // s * |s| squares the sine but keeps its sign, so entries run from 0 to 2 * radius; entry 125
    // is 1.5 * radius.
    sineTable[i] = radius + radius * s * std::fabs(s);
  }
}

void Wavetrail::Draw(BView* view, int32 frame) {
  // Nothing to draw with before the first StartSaver.
  if (!colorMap || !points) return;
  if (frame > 0) {
    view->FillRect(view->Bounds(), B_SOLID_LOW);
    view->Sync();
  }

  view->SetHighColor(colorMap[colorIndex]);
  colorIndex += 1;
  if (colorIndex >= colorCount()) colorIndex = 0;

  // Rounding down keeps k within the buffer: 1500 points over 7 lines give 214 each, 1498 in all.
  const int32 n = pointsPerFrame / lineCount;
  uint32 k = 0;
  // With more lines than points no line gets a point: skip the empty lines.
  if (n > 0) {
    for (int32 j = lineCount - 1; j >= 0; --j) {
      const double fj = static_cast<float>(j);
      for (int32 i = 0; i < n; ++i) {
        const double fi = static_cast<float>(i);
        const uint32 a = static_cast<uint32>(std::floor(fj * lineStepX + phaseX + fi * pointStepX));
        const uint32 b = static_cast<uint32>(std::floor(fj * lineStepY + phaseY + fi * pointStepY));
        const double x = sineTable[a % kTableSize] * scaleX + 0.5 * viewWidth - radius;
        const double y = sineTable[b % kTableSize] * scaleY + 0.5 * viewHeight - radius;
        points[k].Set(static_cast<float>(x), static_cast<float>(y));
        ++k;
      }
    }
  }
  XDrawPoints(view, points, k);
  view->Sync();

  // Wrapping at 1000, the table's length, leaves the table positions unchanged and keeps the
  // floats small.
  phaseX = static_cast<float>(std::fmod(phaseX + lineStepX, 1000.0));
  phaseY = static_cast<float>(std::fmod(phaseY + lineStepY, 1000.0));

  stepCount += 1;
  // From 0 the counter reaches 500 and jumps to 2500; 500 ticks later 3000 becomes 0, and only
  // then do the steps change. So every 1000 ticks lineStepY grows by 1, going from 30 back to 1,
  // and pointStepY switches between 1 and 2.
  if (stepCount % 500 == 0) {
    stepCount = (stepCount % 1000) * 5;
    if (stepCount % 1000 == 0) {
      lineStepY = static_cast<float>(std::fmod(lineStepY, 30.0) + 1);
      pointStepY = static_cast<float>(std::fmod(pointStepY, 2.0) + 1);
    }
    view->FillRect(view->Bounds(), B_SOLID_LOW);
    view->Sync();
  }
}

void Wavetrail::StartConfig(BView* view) {
  AddInfo(view, AddTitle(view, kTitle), kCredits, nullptr);
}

void Wavetrail::StopConfig() {}

status_t Wavetrail::SaveState(BMessage* into) const {
  Umbra::SaveState(into);
  PutInt32(into, "count", count);
  PutInt32(into, "delay", static_cast<int32>(delay));
  PutInt32(into, "cycles", cycles);
  // Stores the raw setting, not the bounded colorCount(); the cast reverses the constructor's, so
  // a negative value survives.
  PutInt32(into, "ncolors", static_cast<int32>(ncolors));
  return B_OK;
}

UMBRA_EXPORT BScreenSaver* instantiate_screen_saver(BMessage* settings, image_id image) {
  return new Wavetrail(settings, image);
}
