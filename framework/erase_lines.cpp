// The erase effects that clear the view with whole rows and columns.
#include <cstdlib>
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

// Row v from the left edge to W, or column v from the top edge to H.
void draw_row_or_column(BView* view, bool horizontal, int32 v, int32 w, int32 h) {
  const float f = static_cast<float>(v);
  if (horizontal)
    view->StrokeLine(BPoint(0, f), BPoint(static_cast<float>(w), f), B_SOLID_HIGH);
  else
    view->StrokeLine(BPoint(f, 0), BPoint(f, static_cast<float>(h)), B_SOLID_HIGH);
}

// An encoded line: below H a row, from H on the column v - H; then mirrored.
void draw_encoded(BView* view, int32 v, int32 w, int32 h, bool flip_x, bool flip_y) {
  const float fw = static_cast<float>(w);
  const float fh = static_cast<float>(h);
  BPoint a, b;
  if (v < h) {
    a = BPoint(0, static_cast<float>(v));
    b = BPoint(fw, static_cast<float>(v));
  } else {
    const float c = static_cast<float>(v - h);
    a = BPoint(c, 0);
    b = BPoint(c, fh);
  }
  if (flip_x) {
    a.x = fw - a.x;
    b.x = fw - b.x;
  }
  if (flip_y) {
    a.y = fh - a.y;
    b.y = fh - b.y;
  }
  view->StrokeLine(a, b, B_SOLID_HIGH);
}

// After line i: one pause of step_delay x spacing every `spacing` lines,
// starting with the first; none at all at speed 0, so that the user's
// activity is not looked at either. True when the effect must stop.
bool pause_interrupted(uint32 i, uint32 step_delay, uint32 spacing, bigtime_t idle_mark) {
  if (step_delay == 0 || i % spacing != 0) return false;
  return erase_snooze(erase_pause_length(step_delay, spacing), idle_mark) != B_OK;
}

// Draws the n encoded lines of `list` in order with their pauses.
void draw_encoded_list(BView* view, const int32* list, int32 n, int32 w, int32 h, bool flip_x,
                       bool flip_y, uint32 step_delay, uint32 spacing, bigtime_t idle_mark) {
  for (int32 i = 0; i < n; ++i) {
    draw_encoded(view, list[i], w, h, flip_x, flip_y);
    view->Sync();
    if (pause_interrupted(static_cast<uint32>(i), step_delay, spacing, idle_mark)) return;
  }
}

}  // namespace

void random_lines(BView* view, uint32 step_delay, uint32 granularity) {
  const auto [w, h] = measure_for_erase(view);
  const bigtime_t idle_mark = idle_time();
  const bool horizontal = (random() & 1) == 1;
  const int32 n = horizontal ? h : w;
  int32* list = alloc_erase_list(n);
  if (list == nullptr) return;
  for (int32 i = 0; i < n; ++i) list[i] = i;
  for (int32 i = 0; i < n; ++i) {
    const int32 j = static_cast<int32>(random() % n);
    std::swap(list[i], list[j]);
  }
  const uint32 spacing = nonzero_spacing(granularity);
  for (int32 i = 0; i < n; ++i) {
    draw_row_or_column(view, horizontal, list[i], w, h);
    view->Sync();
    if (pause_interrupted(static_cast<uint32>(i), step_delay, spacing, idle_mark)) break;
  }
  std::free(list);
}

void venetian(BView* view, uint32 step_delay, uint32 granularity) {
  const auto [w, h] = measure_for_erase(view);
  const bigtime_t idle_mark = idle_time();
  const bool horizontal = (random() & 1) == 1;
  const bool flip = (random() & 1) == 1;
  const int32 n = horizontal ? h : w;
  int32* list = alloc_erase_list(n);
  if (list == nullptr) return;
  // Line L comes out at j = L + 16 (L mod 16): the bands of 16 lines fill
  // together like slats. Below 232 lines some never come out; their places
  // keep the 0 of calloc.
  int32 k = 0;
  for (int64 j = 0; j < 2 * static_cast<int64>(n); ++j) {
    const int64 line = 16 * (j / 16) - 15 * (j % 16);
    if (line >= 0 && line < n) list[k++] = static_cast<int32>(flip ? n - line : line);
  }
  const uint32 spacing = nonzero_spacing(granularity / 6);
  for (int32 i = 0; i < n; ++i) {
    draw_row_or_column(view, horizontal, list[i], w, h);
    view->Sync();
    if (pause_interrupted(static_cast<uint32>(i), step_delay, spacing, idle_mark)) break;
  }
  std::free(list);
}

void triple_wipe(BView* view, uint32 step_delay, uint32 granularity) {
  const auto [w, h] = measure_for_erase(view);
  const bigtime_t idle_mark = idle_time();
  const bool flip_x = (random() & 1) == 1;
  const bool flip_y = (random() & 1) == 1;
  const int64 count = static_cast<int64>(h / 2) + w;
  int32* list = alloc_erase_list(count);
  if (list == nullptr) return;
  const int32 half_w = w / 2;
  const int32 half_h = h / 2;
  // Even columns left to right, even rows top down, odd columns right to
  // left; for an odd W the last entry stays row 0.
  for (int32 i = 0; i < half_w; ++i) list[i] = h + 2 * i;
  for (int32 i = 0; i < half_h; ++i) list[half_w + i] = 2 * i;
  const int32 last_column = (w % 2 == 1) ? w : w - 1;
  for (int32 i = 0; i < half_w; ++i) list[half_w + half_h + i] = h + last_column - 2 * i;
  draw_encoded_list(view, list, static_cast<int32>(count), w, h, flip_x, flip_y, step_delay,
                    nonzero_spacing(granularity / 6), idle_mark);
  std::free(list);
}

void quad_wipe(BView* view, uint32 step_delay, uint32 granularity) {
  const auto [w, h] = measure_for_erase(view);
  const bigtime_t idle_mark = idle_time();
  const bool flip_x = (random() & 1) == 1;
  const bool flip_y = (random() & 1) == 1;
  const int64 count = static_cast<int64>(w) + h;
  int32* list = alloc_erase_list(count);
  if (list == nullptr) return;
  // Four sweeps, one line each per group: rows from the top and the bottom,
  // columns from the left and the right. Each runs (W + H) / 4 lines whatever
  // the view's shape, so values may leave their own range.
  const int32 groups = static_cast<int32>(count / 4);
  const int32 e = (h % 2 == 0) ? 1 : 0;
  const int32 f = (w % 2 == 0) ? 1 : 0;
  for (int32 i = 0; i < groups; ++i) {
    const int32 k = 2 * i;
    list[4 * i] = k;
    list[4 * i + 1] = h - k - e;
    list[4 * i + 2] = h + k;
    list[4 * i + 3] = h + w - k - f;
  }
  draw_encoded_list(view, list, static_cast<int32>(count), w, h, flip_x, flip_y, step_delay,
                    nonzero_spacing(granularity / 3), idle_mark);
  std::free(list);
}
