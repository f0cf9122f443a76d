// The erase effects that clear the view with sectors, triangles, single
// pixels and squares.
#include <algorithm>
#include <cstdlib>
#include <new>
#include <utility>

#include "OS.h"
#include "View.h"
#include "erase_effects.h"
#include "erase_frame.h"

using umbra::alloc_erase_list;
using umbra::erase_pause_length;
using umbra::measure_for_erase;
using umbra::nonzero_spacing;

namespace {

// Angles are kept in 64ths of a degree.
constexpr int32 kFullTurn = 23040;
constexpr float kDegreesPerUnit = 0.015625f;

float to_degrees(int32 angle) { return static_cast<float>(angle) * kDegreesPerUnit; }

// fizzle's cells are 31 x 31 pixels; 31 is prime, so every multiplier from 1
// to 30 walks a cell's 961 positions in a different order.
constexpr int32 kCell = 31;
constexpr int32 kCellPixels = kCell * kCell;

}  // namespace

void circle_wipe(BView* view, uint32 step_delay, uint32 granularity) {
  const auto [w, h] = measure_for_erase(view);
  const bigtime_t idle_mark = idle_time();
  const int32 start = static_cast<int32>(random() % kFullTurn);
  const float radius = static_cast<float>(std::max(w, h));
  int32 inc = 360;
  if ((random() & 1) == 1) inc = -360;
  const BPoint centre(static_cast<float>(w / 2), static_cast<float>(h / 2));
  const bigtime_t pause = erase_pause_length(step_delay, granularity);
  for (int32 step = 0; step < kFullTurn / 360; ++step) {
    const int32 a = inc > 0 ? 360 * step : kFullTurn - 360 * step;
    view->FillArc(centre, radius, radius, to_degrees((start + a) % kFullTurn), to_degrees(inc),
                  B_SOLID_HIGH);
    view->Sync();
    // Also at speed 0: the pause is then only a look at the user's activity.
    if (erase_snooze(pause, idle_mark) != B_OK) return;
  }
}

void three_circle_wipe(BView* view, uint32 step_delay, uint32 granularity) {
  const auto [w, h] = measure_for_erase(view);
  const bigtime_t idle_mark = idle_time();
  const int32 start = static_cast<int32>(random() % (kFullTurn / 6));
  const float radius = static_cast<float>(std::max(w, h));
  const int32 rays[3] = {start, start + kFullTurn / 3, start + 2 * kFullTurn / 3};
  const BPoint centre(static_cast<float>(w / 2), static_cast<float>(h / 2));
  const bigtime_t pause = erase_pause_length(step_delay, granularity);
  // Each ray widens by 1.5 degrees on both sides per step until the three
  // meet after 60 degrees.
  for (int32 i = 0; i < kFullTurn / 6; i += 96) {
    for (const int32 b : rays) {
      // The truncating remainder may leave the first ray's angle negative,
      // which points the same way.
      view->FillArc(centre, radius, radius, to_degrees((b + i) % kFullTurn), 1.5f, B_SOLID_HIGH);
      view->FillArc(centre, radius, radius, to_degrees((b - i) % kFullTurn), -1.5f, B_SOLID_HIGH);
    }
    view->Sync();
    if (erase_snooze(pause, idle_mark) != B_OK) return;
  }
}

void squaretate(BView* view, uint32 step_delay, uint32 granularity) {
  const auto [w, h] = measure_for_erase(view);
  const bigtime_t idle_mark = idle_time();
  const uint32 g = nonzero_spacing(granularity);
  const uint32 steps = (2u * static_cast<uint32>(w)) / g;
  const bool flip = (random() & 1) == 1;
  const bigtime_t pause = erase_pause_length(step_delay, g);
  const float fw = static_cast<float>(w);
  const float fh = static_cast<float>(h);
  auto x = [&](float v) { return flip ? fw - v : v; };
  for (uint32 i = 0; i < steps; ++i) {
    const float ty = static_cast<float>(static_cast<int64>(i) * h / steps);
    const float tx = static_cast<float>(static_cast<int64>(i) * w / steps);
    // Four triangles, each resting on one side, their free corners turning
    // round the view.
    const BPoint triangles[4][3] = {
        {BPoint(x(0), 0), BPoint(x(fw), 0), BPoint(x(0), ty)},
        {BPoint(x(0), 0), BPoint(x(0), fh), BPoint(x(tx), fh)},
        {BPoint(x(fw), fh), BPoint(x(0), fh), BPoint(x(fw), fh - ty)},
        {BPoint(x(fw), fh), BPoint(x(fw), 0), BPoint(x(fw - tx), 0)},
    };
    for (const auto& triangle : triangles) {
      view->FillPolygon(triangle, 3, B_SOLID_HIGH);
      view->Sync();
    }
    if (step_delay != 0 && erase_snooze(pause, idle_mark) != B_OK) return;
  }
}

void fizzle(BView* view, uint32 step_delay, uint32 granularity) {
  const auto [w, h] = measure_for_erase(view);
  const bigtime_t idle_mark = idle_time();

  // A random order of the 961 positions of a cell: each pass number goes to
  // a position not yet taken, whose place in the pool the last one takes.
  int32 order[kCellPixels];
  int32 pool[kCellPixels];
  for (int32 i = 0; i < kCellPixels; ++i) {
    order[i] = -1;
    pool[i] = i;
  }
  for (int32 i = 0; i < kCellPixels; ++i) {
    const int32 j = static_cast<int32>(random() % (kCellPixels - i));
    order[pool[j]] = i;
    pool[j] = pool[kCellPixels - 1 - i];
  }

  const int32 nx = w / kCell + (w % kCell != 0 ? 1 : 0);
  const int32 ny = h / kCell + (h % kCell != 0 ? 1 : 0);
  const int64 cells = static_cast<int64>(nx) * ny;
  if (cells > umbra::kEraseMaxListEntries) return;
  BPoint* offsets = new (std::nothrow) BPoint[static_cast<size_t>(cells)];
  if (offsets == nullptr) return;
  for (int32 cx = 0; cx < nx; ++cx) {
    for (int32 cy = 0; cy < ny; ++cy) {
      const float ox = static_cast<float>(random() % kCell);
      const float oy = static_cast<float>(random() % kCell);
      offsets[static_cast<int64>(cy) * nx + cx] = BPoint(ox, oy);
    }
  }

  const bigtime_t pause = erase_pause_length(step_delay, granularity);
  for (int32 k = 0; k < kCellPixels; ++k) {
    // Cell (cx, cy) steps by (cx mod 30 + 1) x u across and (cy mod 30 + 1) x v
    // down; the 30 shifts of this pass, each reduced mod 31.
    const int32 u = order[k] % kCell;
    const int32 v = order[k] / kCell;
    int32 shift_x[30], shift_y[30];
    for (int32 m = 0; m < 30; ++m) {
      shift_x[m] = (m + 1) * u % kCell;
      shift_y[m] = (m + 1) * v % kCell;
    }
    int32 cy = 0;
    for (int64 y0 = 0; y0 < h; y0 += kCell, ++cy) {
      const int32 dy = shift_y[cy % 30];
      const BPoint* row_offsets = offsets + static_cast<int64>(cy) * nx;
      int32 cx = 0;
      int32 mx = 0;  // cx mod 30
      for (int64 x0 = 0; x0 < w; x0 += kCell, ++cx) {
        const int32 ox = static_cast<int32>(row_offsets[cx].x);
        const int32 oy = static_cast<int32>(row_offsets[cx].y);
        const BPoint p(static_cast<float>(x0 + (ox + shift_x[mx]) % kCell),
                       static_cast<float>(y0 + (oy + dy) % kCell));
        view->StrokeLine(p, p, B_SOLID_HIGH);
        if (++mx == 30) mx = 0;
      }
      // A pass over a large view takes long; input stops it between pauses.
      if (idle_time() < idle_mark) {
        delete[] offsets;
        return;
      }
    }
    view->Sync();
    if (k % kCell == kCell - 1 && erase_snooze(pause, idle_mark) != B_OK) {
      delete[] offsets;
      return;
    }
  }
  delete[] offsets;
}

void random_squares(BView* view, uint32 step_delay, uint32 granularity) {
  const auto [w, h] = measure_for_erase(view);
  const bigtime_t idle_mark = idle_time();
  int32 size = static_cast<int32>(std::min(w, h) / (random() % 32 + 16));
  if (size < 1) size = 1;
  const int64 rows = static_cast<int64>(h) / size + 1;
  const int64 columns = static_cast<int64>(w) / size + 1;
  const int64 count = rows * columns;
  int32* list = alloc_erase_list(count);
  if (list == nullptr) return;
  const int32 n = static_cast<int32>(count);
  for (int32 i = 0; i < n; ++i) list[i] = i;
  for (int32 i = 0; i < n; ++i) {
    const int32 j = static_cast<int32>(random() % n);
    std::swap(list[i], list[j]);
  }
  const uint32 g = nonzero_spacing(granularity);
  const bigtime_t pause = erase_pause_length(step_delay, g);
  for (int32 i = 0; i < n; ++i) {
    const int64 left = (list[i] % columns) * size;
    const int64 top = (list[i] / columns) * size;
    // Edges inclusive: neighbours overlap by one line of pixels.
    view->FillRect(BRect(static_cast<float>(left), static_cast<float>(top),
                         static_cast<float>(left + size), static_cast<float>(top + size)),
                   B_SOLID_HIGH);
    view->Sync();
    if (step_delay != 0 && static_cast<uint32>(i) % g == 0 &&
        erase_snooze(pause, idle_mark) != B_OK)
      break;
  }
  std::free(list);
}
