/*
 * Moves worms over a grid with one cell per pixel that wraps at its edges, two cells per worm and
 * tick. StartSaver sizes the grid, makes the colours and places the worms; until then Draw returns
 * at once. do_worm looks for free cells in the occupied grid and plot_cell marks them and counts
 * them in filledCells. When that count passes the fill limit, Draw starts a sweep that clears the
 * grid from top and bottom over many ticks while the worms keep crawling.
 */
#include "Turnworm.h"

#include <cmath>
#include <cstdlib>

#include "colors.h"

namespace {

constexpr rgb_color kBlack = {0, 0, 0, 255};
constexpr rgb_color kWhite = {255, 255, 255, 255};
constexpr uint32 kMaxColors = 255;
constexpr uint32 kMaxWorms = 1000;

const char kTitle[] = "Turnworm – an Umbra hack";
const char kCredits[] =
    "Worms that crawl on a wrap-around grid, always turning to their favourite "
    "side first, so that they wind into square spirals.\n\nBy the Umbra developers.";

// random() is never negative; the remainder by a positive divisor stays in range.
int32 random_below(int32 n) { return static_cast<int32>(random() % n); }
// The divisor must not be 0; StartSaver ensures this for ncolors before the first call.
int32 random_below(uint32 n) {
  return static_cast<int32>(static_cast<unsigned long>(random()) % n);
}

}  // namespace

Turnworm::Turnworm(BMessage* settings, image_id image) : Umbra(settings, image) {
  occupied = nullptr;
  worms = nullptr;
  colorMap = nullptr;
  GetRGBColor(settings, "background", kBlack, &background);
  GetRGBColor(settings, "foreground", kWhite, &foreground);
  fill = static_cast<uint32>(GetInt32(settings, "fill", 75));
  count = static_cast<uint32>(GetInt32(settings, "count", 0));
  ncolors = static_cast<uint32>(GetInt32(settings, "ncolors", 100));
  delay = static_cast<uint32>(GetInt32(settings, "delay", 1000));
  disorder = GetDouble(settings, "disorder", 0.005);
  cycle = GetBool(settings, "cycle", false);
  handedness = GetDouble(settings, "handedness", 0.5);
  SetTickSize(static_cast<bigtime_t>(delay));
}

Turnworm::~Turnworm() {
  delete[] occupied;
  delete[] worms;
  delete[] colorMap;
}

status_t Turnworm::StartSaver(BView* view, bool) {
  view->SetLowColor(background);
  view->SetViewColor(background);
  view->SetHighColor(foreground);

  const BRect bounds = view->Bounds();
  viewWidth = static_cast<int32>(std::ceil(bounds.right - bounds.left));
  viewHeight = static_cast<int32>(std::ceil(bounds.bottom - bounds.top));
  // The grid and the remainders need at least one cell each way; a view of
  // less than a pixel gets a grid of one column or one row.
  if (viewWidth < 1) viewWidth = 1;
  if (viewHeight < 1) viewHeight = 1;

  if (ncolors > kMaxColors) ncolors = kMaxColors;
  delete[] colorMap;
  // Room for one entry even when no colours are wanted, because the fallback below writes the
  // foreground into it.
  colorMap = new rgb_color[ncolors > 0 ? ncolors : 1];
  int32 made = static_cast<int32>(ncolors);
  make_uniform_colormap(colorMap, &made);
  // The map may come back with a different number of colours than asked for, and later remainders
  // have to use the number made.
  ncolors = static_cast<uint32>(made);
  if (ncolors == 0) {
    ncolors = 1;
    colorMap[0] = foreground;
  }

  // fill is a percentage, so 75 becomes 0.75. The upper bound keeps the limit below the number of
  // cells in the grid.
  fillFraction = fill * 0.01;
  if (fillFraction < 0.01) fillFraction = 0.01;
  if (fillFraction > 0.99) fillFraction = 0.99;

  if (count == 0) {
    // A count of 0 means one worm per 32 pixels of width: 20 for a width of 640, and at least one
    // in a narrow view.
    count = static_cast<uint32>(viewWidth / 32);
    if (count == 0) count = 1;
  }
  if (count > kMaxWorms) count = kMaxWorms;

  delete[] worms;
  delete[] occupied;
  worms = new worm[count];
  // The parentheses zero the grid, so all cells start free. The size is computed in size_t to keep
  // the product out of 32-bit range.
  occupied = new int32[static_cast<size_t>(viewWidth) * viewHeight]();

  // Directions are 0 up, 1 right, 2 down and 3 left. A step of -1 is stored as the extent minus 1,
  // so sums never go negative before the remainder: at width 640, a step left from 0 gives 639 %
  // 640 = 639.
  dx[0] = 0;
  dx[1] = 1;
  dx[2] = 0;
  dx[3] = viewWidth - 1;
  dy[0] = viewHeight - 1;
  dy[1] = 0;
  dy[2] = 1;
  dy[3] = 0;

  for (uint32 k = 0; k < count; ++k) {
    worm& w = worms[k];
    w.x = random_below(viewWidth);
    w.y = random_below(viewHeight);
    w.heading = random_below(4);
    // heading packs two values: the direction in 0 to 3, plus 4 for a worm that tries its right
    // side first. handedness is the chance of the latter, compared with random() scaled to its
    // full range.
    if (handedness * 2147483647.0 > random()) w.heading += 4;
    w.color = random_below(ncolors);
    // The added ncolors vanishes in do_worm's remainder, so the colour advances by 0, 1 or 2
    // entries per tick.
    w.colorStep = cycle ? random_below(3) + static_cast<int32>(ncolors) : 0;
  }

  filledCells = 0;
  // A clearRow equal to viewHeight means that no sweep is under way.
  clearRow = viewHeight;
  return B_OK;
}

void Turnworm::clear_row(BView* view, int32 row) {
  // On a grid one row high the second front would run off the grid.
  if (row < 0 || row >= viewHeight) return;
  const float y = static_cast<float>(row);
  view->StrokeLine(BPoint(0, y), BPoint(static_cast<float>(viewWidth - 1), y), B_SOLID_LOW);
  // Freeing the cells along with the pixels lets worms enter the row again. filledCells is left
  // alone, as Draw resets it when a sweep begins.
  int32* cells = occupied + static_cast<size_t>(row) * viewWidth;
  for (int32 x = 0; x < viewWidth; ++x) cells[x] = 0;
}

void Turnworm::Draw(BView* view, int32) {
  // Nothing to crawl on before the first StartSaver.
  if (!worms || !occupied || !colorMap) return;
  if (clearRow < viewHeight) {
    // Each tick clears two rows from the top and two from the bottom. At a height of 480 the last
    // pass starts at row 240, just past the middle, and the next value, 242, ends the sweep.
    int32 r = clearRow;
    clear_row(view, r);
    clear_row(view, viewHeight - 1 - r);
    r += 1;
    clear_row(view, r);
    clear_row(view, viewHeight - 1 - r);
    r += 1;
    clearRow = r > viewHeight / 2 ? viewHeight : r;
  } else if (static_cast<double>(viewWidth) * fillFraction * viewHeight < filledCells) {
    // The first rows go on the next tick. Counting restarts now, so cells filled during the sweep
    // already count towards the next one.
    clearRow = 0;
    filledCells = 0;
  }
  for (uint32 k = 0; k < count; ++k) do_worm(view, &worms[k]);
  view->Sync();
}

// Expects coordinates inside the grid and a free cell, because the count goes up regardless. The
// colour is the high colour that do_worm has just set, and a line from a point to itself paints
// one pixel.
void Turnworm::plot_cell(BView* view, int32 x, int32 y) {
  occupied[static_cast<size_t>(y) * viewWidth + x] = 1;
  const BPoint p(static_cast<float>(x), static_cast<float>(y));
  view->StrokeLine(p, p, B_SOLID_HIGH);
  filledCells += 1;
}

void Turnworm::do_worm(BView* view, worm* w) {
  int32 d = w->heading % 4;
  int32 hand = w->heading / 4;

  w->color = static_cast<int32>(static_cast<uint32>(w->color + w->colorStep) % ncolors);

  // With the default disorder of 0.005, about one move in 200 draws the favourite side again,
  // possibly with the same result. The choice lasts, since it is packed into heading below.
  if (disorder * 2147483647.0 > random()) hand = handedness * 2147483647.0 > random() ? 1 : 0;

  // Turns are relative to the current direction: 3 is left, 0 straight on and 1 right. Hand 0
  // tries left first and hand 1 right first. Turning back, which would be 2, is not tried.
  const int32 order[2][3] = {{3, 0, 1}, {1, 0, 3}};
  bool moved = false;
  for (int32 turn : order[hand]) {
    const int32 t = (d + turn) % 4;
    // Both the next cell and the one beyond must be free, since a move covers the two of them. dx
    // holds 639 for left at width 640, so two steps from 0 give 1278 % 640 = 638.
    const int32 x1 = (w->x + dx[t]) % viewWidth;
    const int32 y1 = (w->y + dy[t]) % viewHeight;
    const int32 x2 = (w->x + 2 * dx[t]) % viewWidth;
    const int32 y2 = (w->y + 2 * dy[t]) % viewHeight;
    if (occupied[static_cast<size_t>(y1) * viewWidth + x1] ||
        occupied[static_cast<size_t>(y2) * viewWidth + x2])
      continue;
    view->SetHighColor(colorMap[w->color]);
    plot_cell(view, x1, y1);
    plot_cell(view, x2, y2);
    w->x = x2;
    w->y = y2;
    d = t;
    moved = true;
    break;
  }

  // A worm with all three ways blocked draws nothing on this tick and starts over elsewhere. The
  // landing cell is neither tested nor marked; the next call checks only the cells around it.
  if (!moved) {
    w->x = random_below(viewWidth);
    w->y = random_below(viewHeight);
    w->color = random_below(ncolors);
    hand = random_below(2);
    d = random_below(4);
    if (cycle) w->colorStep = random_below(3) + static_cast<int32>(ncolors);
  }

  w->heading = d + 4 * hand;
  w->x %= viewWidth;
  w->y %= viewHeight;
}

void Turnworm::StartConfig(BView* view) {
  AddInfo(view, AddTitle(view, kTitle), kCredits, nullptr);
}

void Turnworm::StopConfig() {}

// count and ncolors are written as they stand, which after StartSaver means the adjusted numbers:
// a count of 0 at width 640 is saved as 20.
status_t Turnworm::SaveState(BMessage* into) const {
  Umbra::SaveState(into);
  PutDouble(into, "handedness", handedness);
  PutBool(into, "cycle", cycle);
  PutDouble(into, "disorder", disorder);
  PutInt32(into, "delay", static_cast<int32>(delay));
  PutInt32(into, "ncolors", static_cast<int32>(ncolors));
  PutInt32(into, "count", static_cast<int32>(count));
  PutInt32(into, "fill", static_cast<int32>(fill));
  PutRGBColor(into, "foreground", &foreground);
  PutRGBColor(into, "background", &background);
  return B_OK;
}

UMBRA_EXPORT BScreenSaver* instantiate_screen_saver(BMessage* settings, image_id image) {
  return new Turnworm(settings, image);
}
