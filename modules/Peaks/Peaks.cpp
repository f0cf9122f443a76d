/*
 * Builds a random height grid and paints it one facet per Draw, as a small state machine. Stage 0
 * draws facets, stage 1 lengthens the tick for the pause, and stage 2 restores the tick, builds
 * the next landscape and clears the view. StartSaver makes the colour map and measures the view
 * before calling init_peaks, which needs the size for the heights. The facet position and stage
 * live in members, since each call does only one step.
 */
#include "Peaks.h"

#include <cmath>
#include <cstdlib>

#include "compat.h"

namespace {

constexpr rgb_color kBlack = {0, 0, 0, 255};
constexpr bigtime_t kPauseTick = 2000000;

// Far more colours than a landscape has height steps; the bound keeps a stray
// "ncolors" (a negative one is huge as unsigned) from asking for gigabytes.
constexpr uint32 kMaxColors = 65536;
// The grid has 48 x 48 cells a peak can land on; far more peaks than that
// change nothing but the time a landscape takes to start.
constexpr int64 kMaxPeaks = 100000;

const char kTitle[] = "Peaks – an Umbra hack";
const char kCredits[] =
    "Hills scattered on a height grid, smoothed, roughened and drawn facet by "
    "facet from the back row to the front.\n\nBy the Umbra developers.";

}  // namespace

Peaks::Peaks(BMessage* settings, image_id image) : Umbra(settings, image) {
  colorMap = nullptr;
  delay = static_cast<uint32>(GetInt32(settings, "delay", 0));
  count = GetInt32(settings, "count", 30);
  cycles = GetInt32(settings, "cycles", 100);
  ncolors = static_cast<uint32>(GetInt32(settings, "ncolors", 64));
  SetTickSize(static_cast<bigtime_t>(delay));
}

Peaks::~Peaks() { delete[] colorMap; }

// Both the allocation of the map and the index into it go through here, so they cannot disagree.
// ncolors itself stays as read, and SaveState writes it unchanged.
uint32 Peaks::colorCount() const {
  if (ncolors == 0) return 1;
  return ncolors > kMaxColors ? kMaxColors : ncolors;
}

status_t Peaks::StartSaver(BView* view, bool) {
  view->SetViewColor(kBlack);
  delete[] colorMap;
  colorMap = make_compat_colormap(colorCount(), 1, true);
  const BRect bounds = view->Bounds();
  viewWidth = static_cast<int32>(std::ceil(bounds.right - bounds.left));
  viewHeight = static_cast<int32>(std::ceil(bounds.bottom - bounds.top));
  smallView = viewWidth + viewHeight <= 199 ? 1 : 0;
  // An earlier run may have ended during the pause, with the long tick still set.
  SetTickSize(static_cast<bigtime_t>(delay));
  init_peaks();
  return B_OK;
}

void Peaks::init_peaks() {
  stage = 0;
  facetX = 0;
  facetY = 0;
  colorsSet = 0;

  int64 n = count;
  // A negative count asks for a random number of peaks: -30 gives 1 to 30. Widening to 64 bits
  // first lets even the smallest int32 be negated.
  if (count < 0) n = random() % -static_cast<int64>(count) + 1;
  if (n > kMaxPeaks) n = kMaxPeaks;
  // A view with no extent gives the peaks no room to rise: they stay flat.
  const int64 heightRange = 3 * (static_cast<int64>(viewWidth) + viewHeight);
  // Peaks land on 1 to 48, off the outermost rows and columns. Two on the same cell do not add up;
  // the later one replaces the earlier. Other cells still hold the previous landscape, which is
  // smoothed again along with the new peaks.
  for (int64 k = 0; k < n; ++k) {
    const int32 x = static_cast<int32>(random() % 48 + 1);
    const int32 y = static_cast<int32>(random() % 48 + 1);
    const long r = random();
    heights[x][y] = heightRange > 0 ? static_cast<int32>(r % heightRange) : 0;
  }

  for (int32 y = 0; y < kGridSize; ++y)
    for (int32 x = 0; x < kGridSize; ++x) spread(heights, x, y);

  for (int32 y = 0; y < kGridSize; ++y) {
    for (int32 x = 0; x < kGridSize; ++x) {
      // The noise is -5 to +4. Flat ground at 0 reaches 4 at most and is put back to 0, so only
      // slopes get rough.
      heights[x][y] += static_cast<int32>(random() % 10) - 5;
      if (heights[x][y] < 10) heights[x][y] = 0;
    }
  }

  colorOffset = static_cast<int32>(static_cast<unsigned long>(random()) % colorCount());
}

// Moves each neighbour halfway towards this cell: with 100 here, a neighbour at 0 becomes 50. The
// cell itself is averaged with its own value and stays the same. The grid is changed in place, so
// cells visited later in init_peaks start from heights already smoothed.
void Peaks::spread(int32 grid[kGridSize][kGridSize], int32 x, int32 y) {
  const int32 v = grid[x][y];
  for (int32 dx = -1; dx <= 1; ++dx) {
    for (int32 dy = -1; dy <= 1; ++dy) {
      const int32 cx = x + dx;
      const int32 cy = y + dy;
      if (cx < 0 || cx >= kGridSize || cy < 0 || cy >= kGridSize) continue;
      grid[cx][cy] = (v + grid[cx][cy]) / 2;
    }
  }
}

// Rows further forward lie lower and are shifted left by half as much. In a 640 x 480 view, point
// (49, 0) at height 0 lands on (578, 120) and (49, 49) on (422, 433). The height is subtracted
// because y grows downwards.
BPoint Peaks::project(int32 i, int32 j, int32 h) const {
  const int32 r = (2 * j * viewHeight) / 150;
  const int32 x = (2 * i * viewWidth) / 150 - r / 2 + viewWidth / 4;
  const int32 y = r - h + viewHeight / 4;
  return BPoint(static_cast<float>(x), static_cast<float>(y));
}

void Peaks::drawapeaks(BView* view) {
  const int32 i = facetX;
  const int32 j = facetY;
  const int32 sum = heights[i][j] + heights[i + 1][j] + heights[i][j + 1] + heights[i + 1][j + 1];
  // One colour step per ten units of mean height: a corner sum of 1000 gives 250, then 25, and an
  // offset of 50 makes 75, which wraps to 11 in a map of 64.
  const uint32 index = static_cast<uint32>(sum / 4 / 10 + colorOffset) % colorCount();

  // The first corner is repeated so that the five-point line closes; the polygon fill closes by
  // itself and takes four.
  BPoint points[5] = {
      project(i, j, heights[i][j]),
      project(i + 1, j, heights[i + 1][j]),
      project(i + 1, j + 1, heights[i + 1][j + 1]),
      project(i, j + 1, heights[i][j + 1]),
      project(i, j, heights[i][j]),
  };

  view->SetHighColor(colorMap[index]);
  // Rows are painted from back to front, so a near hill covers what lies behind it.
  view->FillPolygon(points, 4, B_SOLID_HIGH);
  view->Sync();
  if (!smallView) {
    view->SetHighColor(kBlack);
    XDrawLines(view, points, 5);
  }

  facetX += 1;
  // Fifty grid points make 49 facets a side, and drawing reads i + 1 and j + 1, so 48 is the last
  // valid index. After 49 x 49 facets the stage changes before facetY could run off the grid.
  if (facetX == kGridSize - 1) {
    facetY += 1;
    facetX = 0;
  }
  if (facetY == kGridSize - 1) stage = 1;
}

void Peaks::Draw(BView* view, int32) {
  // Nothing to draw with before the first StartSaver.
  if (!colorMap) return;
  // init_peaks resets this flag, so the low colour is set again on the first tick of each
  // landscape. Stage 2 relies on it when it clears the view.
  if (!colorsSet) {
    colorsSet = 1;
    view->SetLowColor(kBlack);
  }
  switch (stage) {
    case 0:
      drawapeaks(view);
      break;
    case 1:
      // Nothing is drawn on this tick; stage 2 runs on the next one, after the long wait.
      SetTickSize(kPauseTick);
      stage = 2;
      break;
    case 2:
      SetTickSize(static_cast<bigtime_t>(delay));
      init_peaks();
      view->FillRect(view->Bounds(), B_SOLID_LOW);
      break;
    default:
      break;
  }
}

void Peaks::StartConfig(BView* view) { AddInfo(view, AddTitle(view, kTitle), kCredits, nullptr); }

void Peaks::StopConfig() {}

status_t Peaks::SaveState(BMessage* into) const {
  Umbra::SaveState(into);
  PutInt32(into, "delay", static_cast<int32>(delay));
  PutInt32(into, "count", count);
  PutInt32(into, "cycles", cycles);
  PutInt32(into, "ncolors", static_cast<int32>(ncolors));
  return B_OK;
}

UMBRA_EXPORT BScreenSaver* instantiate_screen_saver(BMessage* settings, image_id image) {
  return new Peaks(settings, image);
}
