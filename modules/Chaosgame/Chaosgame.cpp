/*
 * Plots a point that repeatedly jumps halfway to a random corner. StartSaver must run before Draw:
 * it builds the colour map, fixes the corner count and allocates one point buffer per corner. Draw
 * then sorts each frame's points into those buffers and paints them corner by corner, each batch
 * in one colour. The point's position carries over between frames until startover picks new
 * corners, colours and a new starting point.
 */
#include "Chaosgame.h"

#include <cmath>
#include <cstdlib>

#include "Rect.h"
#include "compat.h"

namespace {

constexpr rgb_color kBlack = {0, 0, 0, 255};

const char kTitle[] = "Chaosgame \xE2\x80\x93 an Umbra hack";
const char kCredits[] =
    "A point that jumps halfway towards one of a few random corners, again "
    "and again, leaving a self-similar figure in the corners' colours.\n\n"
    "Written by the Umbra developers.";

int32 ceil_extent(float extent) { return static_cast<int32>(std::ceil(extent)); }

// A view less than a pixel across leaves no range to draw a coordinate
// from; its points then all land on column (or row) 0, as on a view two
// pixels across.
uint32 coordinate_range(int32 extent) { return extent > 0 ? static_cast<uint32>(extent) : 1; }

}  // namespace

Chaosgame::Chaosgame(BMessage* settings, image_id image) : Umbra(settings, image) {
  for (int32 k = 0; k < kMaxCorners; ++k) {
    batchCount[k] = 0;
    cornerColor[k] = 0;
    // Null marks a buffer not yet allocated: StartSaver tests for it, and the destructor may
    // delete it even if StartSaver never ran.
    cornerPoints[k] = nullptr;
    corner[k] = BPoint(0, 0);
  }
  colorMap = nullptr;
  delay = static_cast<uint32>(GetInt32(settings, "delay", 400000));
  count = GetInt32(settings, "count", 2000);
  cycles = static_cast<uint32>(GetInt32(settings, "cycles", 100));
  ncolors = static_cast<uint32>(GetInt32(settings, "ncolors", 64));
  size = GetInt32(settings, "size", 1);
  colormapKind = GetInt32(settings, "colormapKind", -1);
  // The delay is in microseconds, so the default 400000 is 0.4 s. As it is unsigned by now, a
  // negative setting gives a very long tick, not a negative one.
  SetTickSize(static_cast<bigtime_t>(delay));
}

Chaosgame::~Chaosgame() {
  delete[] colorMap;
  for (BPoint* buffer : cornerPoints) delete[] buffer;
}

uint32 Chaosgame::colorCount() const {
  if (ncolors == 0) return 1;
  return ncolors > kMaxColors ? kMaxColors : ncolors;
}

status_t Chaosgame::StartSaver(BView* view, bool) {
  view->SetViewColor(kBlack);
  delete[] colorMap;
  // Sized by colorCount(), the same number startover reduces its indices by, so a corner's colour
  // index stays inside the map.
  colorMap = make_compat_colormap(colorCount(), colormapKind, true);

  const BRect bounds = view->Bounds();
  viewWidth = ceil_extent(bounds.right - bounds.left);
  viewHeight = ceil_extent(bounds.bottom - bounds.top);

  if (count <= 0)
    pointsPerFrame = 1;
  else
    pointsPerFrame = count > kMaxPointsPerFrame ? kMaxPointsPerFrame : count;

  // Only 3 and 4 fix the number of corners; with another "size", such as the default 1, a coin
  // toss picks 3 or 4 for the whole run.
  if (size == 3 || size == 4)
    cornerCount = size;
  else
    cornerCount = 3 + static_cast<int32>(random() & 1);

  // "count" is read once, so a buffer keeps its size for the module's life.
  for (int32 k = 0; k < cornerCount; ++k)
    if (cornerPoints[k] == nullptr) cornerPoints[k] = new BPoint[pointsPerFrame];

  startover();
  return B_OK;
}

void Chaosgame::startover() {
  const uint32 n = colorCount();
  const uint32 c0 = static_cast<uint32>(random()) % n;
  cornerColor[0] = static_cast<int32>(c0);
  if (cornerCount == 3) {
    // Offsets from the first colour keep the corners apart on the colour wheel. With n = 64 this
    // one lies 9 to 27 entries on and the next 36 to 54, so even after wrapping they are at least
    // 9 apart. Below n = 7 the colours may coincide.
    cornerColor[1] = static_cast<int32>((c0 + n / 7 + static_cast<uint32>(random()) % (2 * n / 7 + 1)) % n);
    cornerColor[2] =
        static_cast<int32>((c0 + 4 * n / 7 + static_cast<uint32>(random()) % (2 * n / 7 + 1)) % n);
  } else {
    // Four corners get narrower bands: for n = 64 the offsets are 9 to 18, 27 to 36 and 45 to 54.
    for (uint32 k = 1; k < static_cast<uint32>(cornerCount); ++k)
      cornerColor[k] = static_cast<int32>(
          (c0 + (2 * k - 1) * n / 7 + static_cast<uint32>(random()) % (n / 7 + 1)) % n);
  }

  const uint32 w = coordinate_range(viewWidth);
  const uint32 h = coordinate_range(viewHeight);
  for (int32 k = 0; k < cornerCount; ++k) {
    const uint32 x = static_cast<uint32>(random()) % w;
    const uint32 y = static_cast<uint32>(random()) % h;
    corner[k] = BPoint(static_cast<float>(x), static_cast<float>(y));
  }
  currentX = static_cast<int32>(static_cast<uint32>(random()) % w);
  currentY = static_cast<int32>(static_cast<uint32>(random()) % h);
}

void Chaosgame::Draw(BView* view, int32 frame) {
  // A "cycles" of 0 counts as 1: every frame is a picture of its own.
  const uint32 period = cycles == 0 ? 1 : cycles;
  if (static_cast<uint32>(frame) % period == 0) {
    startover();
    view->FillRect(view->Bounds(), B_SOLID_LOW);
    view->Sync();
  }

  for (int32 i = 0; i < pointsPerFrame; ++i) {
    const int32 j = static_cast<int32>(random() % cornerCount);
    // Both terms are non-negative and below the coordinate range, so their halved sum is too:
    // corner 100 and point 31 give 65, the fraction dropped.
    currentX = (static_cast<int32>(corner[j].x) + currentX) / 2;
    currentY = (static_cast<int32>(corner[j].y) + currentY) / 2;
    // The batches share pointsPerFrame points in total, so one buffer holds them even if every
    // jump picks the same corner.
    cornerPoints[j][batchCount[j]] = BPoint(static_cast<float>(currentX), static_cast<float>(currentY));
    batchCount[j] += 1;
  }

  for (int32 j = 0; j < cornerCount; ++j) {
    view->SetHighColor(colorMap[cornerColor[j]]);
    XDrawPoints(view, cornerPoints[j], static_cast<uint32>(batchCount[j]));
    view->Sync();
    // Emptied here because the next frame fills the buffer from index 0 again.
    batchCount[j] = 0;
  }
}

void Chaosgame::StartConfig(BView* view) { AddInfo(view, AddTitle(view, kTitle), kCredits, nullptr); }

void Chaosgame::StopConfig() {}

status_t Chaosgame::SaveState(BMessage* into) const {
  Umbra::SaveState(into);
  // The cast back restores the setting as it was read: -1 became 4294967295 and is saved as -1.
  // The limits on points and colours are likewise not written back.
  PutInt32(into, "delay", static_cast<int32>(delay));
  PutInt32(into, "count", count);
  PutInt32(into, "cycles", static_cast<int32>(cycles));
  PutInt32(into, "ncolors", static_cast<int32>(ncolors));
  PutInt32(into, "size", size);
  PutInt32(into, "colormapKind", colormapKind);
  return B_OK;
}

UMBRA_EXPORT BScreenSaver* instantiate_screen_saver(BMessage* settings, image_id image) {
  return new Chaosgame(settings, image);
}
