/*
 * Paints one full picture of coloured rings per tick. Draw first has init_fringe build a new
 * colour ramp, then fringe picks a random centre and scale and looks up each pixel's colour in
 * that ramp by its squared distance. The view's size is taken once, in StartSaver, which must come
 * before Draw. Painting goes row by row and can stop early when the user returns.
 */
#include "Fringe.h"

#include <cstdio>
#include <cstdlib>

#include "OS.h"
#include "Point.h"
#include "Rect.h"
#include "View.h"
#include "colors.h"
#include "hsv.h"
#include "ring_index.h"

namespace {

const char kTitle[] = "Fringe \xE2\x80\x93 an Umbra hack";
const char kCredits[] =
    "Interference rings around a random centre: the squared distance of "
    "every pixel, scaled and wrapped round a colour ramp that runs out and "
    "back, so that the bands crowd together towards the edges.\n\n"
    "Idea and code by the Umbra developers.";

const rgb_color Black = {0, 0, 0, 255};
const rgb_color Red = {255, 0, 0, 255};
const rgb_color Blue = {49, 61, 225, 255};

rgb_color random_color() {
  const uint8 r = static_cast<uint8>(random() & 0xFF);
  const uint8 g = static_cast<uint8>(random() & 0xFF);
  const uint8 b = static_cast<uint8>(random() & 0xFF);
  return rgb_color{r, g, b, 255};
}

}  // namespace

Fringe::Fringe(BMessage* settings, image_id image)
    : Umbra(settings, image), colorMap(nullptr), viewWidth(0), viewHeight(0), preview(false) {
  GetRGBColor(settings, "foreground", Red, &foreground);
  GetRGBColor(settings, "background", Blue, &background);
  randomColors = GetBool(settings, "random", true);
  delay = static_cast<uint32>(GetInt32(settings, "delay", 5));
  offset = static_cast<uint32>(GetInt32(settings, "offset", 50));
  ncolors = static_cast<uint32>(GetInt32(settings, "ncolors", 64));
  // At least 2 entries keep the ring remainder defined. The limited value is also the one
  // SaveState writes.
  if (ncolors < 2) ncolors = 2;
  if (ncolors > kMaxColors) ncolors = kMaxColors;

  // The delay is in seconds and the tick in microseconds. The product is formed in 64 bits because
  // 32 would overflow from 4295 seconds on.
  SetTickSize(static_cast<bigtime_t>(static_cast<uint64>(delay) * 1000000u));
}

Fringe::~Fringe() { delete[] colorMap; }

status_t Fringe::StartSaver(BView* view, bool previewFlag) {
  const BRect bounds = view->Bounds();
  viewWidth = bounds.IntegerWidth();
  viewHeight = bounds.IntegerHeight();
  preview = previewFlag;
  view->SetViewColor(Black);
  return B_OK;
}

void Fringe::Draw(BView* view, int32 frame) {
  std::printf("frame %d, TickSize() = %lld\n", static_cast<int>(frame),
              static_cast<long long>(TickSize()));

  const bigtime_t t0 = real_time_clock_usecs();
  init_fringe(view);
  fringe(view);
  const bigtime_t t1 = real_time_clock_usecs();

  // The first picture's painting time is added once, so the tick does not grow with every frame: a
  // delay of 5 s and 1.2 s of painting give 6.2 s from then on.
  if (frame == 0) SetTickSize(TickSize() + (t1 - t0));
}

void Fringe::init_fringe(BView*) {
  delete[] colorMap;
  colorMap = nullptr;

  // Random colours go into locals, so the saved foreground and background remain the user's own.
  rgb_color first = foreground;
  rgb_color second = background;
  if (randomColors) {
    first = random_color();
    second = random_color();
  }

  int32 ha, hb;
  double sa, va, sb, vb;
  rgb_to_hsv(first, &ha, &sa, &va);
  rgb_to_hsv(second, &hb, &sb, &vb);

  // Two spare entries past the ramp; they are never read.
  colorMap = new rgb_color[ncolors + 2]();
  // The ramp function gets the address of a copy, which keeps ncolors, needed later for the ring
  // lookup and for saving, out of its reach.
  int32 count = static_cast<int32>(ncolors);
  make_color_ramp(ha, sa, va, hb, sb, vb, colorMap, &count, true);
}

void Fringe::fringe(BView* view) {
  // No columns or no rows: nothing to paint, and no width to draw the centre
  // from.
  if (viewWidth < 1 || viewHeight < 1) return;

  // Idle time grows while there is no input, so a later reading below this mark means that input
  // arrived during painting.
  const bigtime_t idleMark = idle_time();

  // An offset of 0 would be a remainder by zero; it counts as 1, the
  // smallest scale range.
  const uint32 scaleRange = offset == 0 ? 1 : offset;
  const double scale = static_cast<double>(static_cast<uint64>(random()) % scaleRange + 1);
  // The offset is added to the column, so the centre lies at -xo. A width of 640 gives xo from
  // -320 to 319, hence a centre from column -319 to 320, possibly outside the view.
  const int32 xo = static_cast<int32>(random() % viewWidth) - viewWidth / 2;
  // Drawn from the width too: the centre's row ranges as far as its column.
  const int32 yo = static_cast<int32>(random() % viewWidth) - viewWidth / 2;

  const int64 colors = ncolors;
  const double inverse = 1.0 / static_cast<double>(colors);
  for (int32 y = 0; y < viewHeight; ++y) {
    // Exactly one line per column is added below, matching the count announced here.
    view->BeginLineArray(viewWidth);
    const double dy = static_cast<double>(y) + yo;
    const double dy2 = dy * dy;
    const float fy = static_cast<float>(y);
    for (int32 x = 0; x < viewWidth; ++x) {
      const double dx = static_cast<double>(x) + xo;
      // A larger scale widens the rings. At distance 30 and scale 10 this is 900 / 10 = 90, which
      // with 64 colours is ramp entry 26.
      const double d = (dx * dx + dy2) / scale;
      const uint32 k = umbra::ring_index(d, colors, inverse);
      const float fx = static_cast<float>(x);
      // The diagonal also reaches the pixel below and to the right; the next row comes later and
      // paints that pixel in its own colour.
      view->AddLine(BPoint(fx, fy), BPoint(fx + 1, fy + 1), colorMap[k]);
    }
    view->EndLineArray();
    view->Sync();

    // Checked after the row's line array is closed, so an early return leaves none open. A preview
    // ignores input, since the user is active while it shows.
    if (!preview && idle_time() < idleMark) return;
  }
}

void Fringe::StartConfig(BView* view) { AddInfo(view, AddTitle(view, kTitle), kCredits, nullptr); }

void Fringe::StopConfig() {}

status_t Fringe::SaveState(BMessage* into) const {
  Umbra::SaveState(into);
  PutInt32(into, "delay", static_cast<int32>(delay));
  // An offset of 0 is saved as 0; only the scale calculation treats it as 1.
  PutInt32(into, "offset", static_cast<int32>(offset));
  PutInt32(into, "ncolors", static_cast<int32>(ncolors));
  PutBool(into, "random", randomColors);
  PutRGBColor(into, "background", &background);
  PutRGBColor(into, "foreground", &foreground);
  return B_OK;
}

UMBRA_EXPORT BScreenSaver* instantiate_screen_saver(BMessage* settings, image_id image) {
  return new Fringe(settings, image);
}
