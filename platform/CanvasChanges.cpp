// The canvas's record of changes: marks, their boxes and runs, and the
// plain canvas's fills.
#include "Canvas.h"

#include <algorithm>

#include "CanvasCore.h"

namespace umbra {

using canvas_core::fill_box;
using canvas_core::fill_run;
using canvas_core::kMaxSide;

void Canvas::MarkBox(int64 l, int64 t, int64 r, int64 b) {
  // Marked whole, the tiles still count for a plain canvas: they say where
  // it is no longer plain.
  if ((fWhollyChanged && !fPlain) || l > r || t > b) return;
  const int64 w = fWidth, n = r - l + 1;
  if (4 * n * (b - t + 1) >= 3 * w * fHeight) {
    fWhollyChanged = true;
    fPlain = false;
    return;
  }
  uint16* const tiles = fTiles.data();
  const int64 across = static_cast<int64>(fTileColumns64);
  const int64 first = l >> kTileColumnShift, last = r >> kTileColumnShift;
  for (int64 at = (t >> kTileRowShift) * across, end = (b >> kTileRowShift) * across; at <= end; at += across)
    for (int64 i = first; i <= last; ++i) tiles[at + i] = 1;
}

namespace {

// Marks are few and far between, and a whole view's records are read
// several times a picture: they are read kStep marks (64 bytes) a step,
// each step one fixed-size sum the compiler does in vector registers.
constexpr int64 kStep = 32;

// Whether any of the kStep marks from `m` on is set.
[[gnu::always_inline]] inline bool step_marked(const uint16* m) {
  uint16 any = 0;
  for (int64 k = 0; k < kStep; ++k) any |= m[k];
  return any != 0;
}

// Whether any of the n marks from `m` on is set.
[[gnu::always_inline]] inline bool any_marked(const uint16* m, int64 n) {
  int64 i = 0;
  for (; i + kStep <= n; i += kStep)
    if (step_marked(m + i)) return true;
  uint16 rest = 0;
  for (; i < n; ++i) rest |= m[i];
  return rest != 0;
}

// The same over two records at once; `also` may be null.
[[gnu::always_inline]] inline bool any_marked(const uint16* m, const uint16* also, int64 n) {
  return any_marked(m, n) || (also && any_marked(also, n));
}

// The first mark of m[from .. to) set there or in `also` (may be null),
// or `to`.
int64 next_marked(const uint16* m, const uint16* also, int64 from, int64 to) {
  for (;;) {
    while (from + kStep <= to && !step_marked(m + from) && !(also && step_marked(also + from))) from += kStep;
    for (const int64 stop = std::min(from + kStep, to); from < stop; ++from)
      if (m[from] != 0 || (also && also[from] != 0)) return from;
    if (from >= to) return to;
  }
}

int64 next_marked(const uint16* m, int64 from, int64 to) { return next_marked(m, nullptr, from, to); }

// f(i, n) for each part of n marks from i on that holds a set mark: the
// records below span the whole view and are read once, and written only
// where they hold marks.
template <typename F>
[[gnu::always_inline]] inline void for_marked_steps(const uint16* m, size_t size, F f) {
  const size_t step = static_cast<size_t>(kStep);
  size_t i = 0;
  for (; i + step <= size; i += step)
    if (step_marked(m + i)) f(i, step);
  if (i < size && any_marked(m + i, static_cast<int64>(size - i))) f(i, size - i);
}

// into |= from, element by element; from is left zero.
void move_marks(std::vector<uint16>& from, std::vector<uint16>& into) {
  if (from.empty()) return;
  if (into.size() != from.size()) into.assign(from.size(), 0);
  uint16* const a = from.data();
  uint16* const b = into.data();
  for_marked_steps(a, from.size(), [&](size_t i, size_t n) {
    for (size_t k = i; k < i + n; ++k) {
      b[k] |= a[k];
      a[k] = 0;
    }
  });
}

void or_marks(const std::vector<uint16>& from, std::vector<uint16>& into) {
  if (from.empty()) return;
  if (into.size() != from.size()) into.assign(from.size(), 0);
  const uint16* const a = from.data();
  uint16* const b = into.data();
  for_marked_steps(a, from.size(), [&](size_t i, size_t n) {
    for (size_t k = i; k < i + n; ++k) b[k] |= a[k];
  });
}

void zero_marks(std::vector<uint16>& marks) {
  uint16* const m = marks.data();
  for_marked_steps(m, marks.size(), [&](size_t i, size_t n) { std::fill(m + i, m + i + n, uint16{0}); });
}

}  // namespace

void Canvas::SpillThinColumns(std::vector<uint16>& marks) {
  if (fThinColumns.empty()) return;
  if (marks.size() != fMarks.size()) marks.assign(fMarks.size(), 0);
  const int64 w = fWidth;
  for (const ThinColumn& c : fThinColumns)
    for (int64 y = c.top, at = y * w + c.x; y <= c.bottom; ++y, at += w) marks[at >> kSegmentShift] = 1;
  fThinColumns.clear();
}

void Canvas::ClearChanges() {
  // Kept for a fill that does not come, the record of what was written
  // since costs more than the marks themselves: give it up (the next whole
  // fill then marks the view whole).
  if (fPlain && ++fClearsSincePlain > kPlainPatience) fPlain = false;
  if (fPlain) {
    // What was written since the canvas was last plain is remembered until
    // it is plain again.
    move_marks(fMarks, fSinceMarks);
    move_marks(fTiles, fSinceTiles);
    SpillThinColumns(fSinceMarks);
  } else {
    fThinColumns.clear();
    zero_marks(fMarks);
    zero_marks(fTiles);
  }
  if (fHavePending) {
    zero_marks(fPendingMarks);
    zero_marks(fPendingTiles);
    fHavePending = false;
  }
  fWhollyChanged = false;
}

bool Canvas::MarkPlainFill(pixel_t p, bool fill) {
  // The fill and its record go by marks alone.
  SpillThinColumns(fMarks);
  bool filled = false;
  bool moved = false;
  if (fPlain && p == fPlainColour) {
    // Only what was written since it was last plain in this colour can
    // differ from it: that is all this fill changes.
    if (fill) {
      FillSince(p);
      filled = true;
    }
    if (!fWhollyChanged) {
      // Moved, the records are left empty.
      move_marks(fSinceMarks, fPendingMarks);
      move_marks(fSinceTiles, fPendingTiles);
      move_marks(fMarks, fPendingMarks);
      move_marks(fTiles, fPendingTiles);
      fHavePending = true;
      moved = true;
    }
  } else {
    fWhollyChanged = true;
  }
  if (!moved) {
    zero_marks(fMarks);
    zero_marks(fTiles);
    zero_marks(fSinceMarks);
    zero_marks(fSinceTiles);
  }
  fPlain = true;
  fPlainColour = p;
  fClearsSincePlain = 0;
  return filled;
}

void Canvas::FillSince(pixel_t p) {
  pixel_t* const px = fPixels.data();
  const int64 size = static_cast<int64>(fPixels.size());
  const bool since = !fSinceMarks.empty();
  const int64 segments = static_cast<int64>(fMarks.size());
  // The next mark of each record, looked for again only once passed: each
  // record is searched through once.
  int64 nextMark = next_marked(fMarks.data(), 0, segments);
  int64 nextSince = since ? next_marked(fSinceMarks.data(), 0, segments) : segments;
  for (int64 s = std::min(nextMark, nextSince); s < segments; s = std::min(nextMark, nextSince)) {
    int64 e = s + 1;
    while (e < segments && (fMarks[e] != 0 || (since && fSinceMarks[e] != 0))) ++e;
    const int64 begin = s << kSegmentShift, end = std::min(e << kSegmentShift, size);
    if (begin < end) fill_run(px + begin, end - begin, p);
    if (nextMark < e) nextMark = next_marked(fMarks.data(), e, segments);
    if (nextSince < e) nextSince = since ? next_marked(fSinceMarks.data(), e, segments) : segments;
  }
  const bool sinceTiles = !fSinceTiles.empty();
  const int64 across = static_cast<int64>(fTileColumns64);
  for (int64 i = 0, n = static_cast<int64>(fTiles.size()); i < n; ++i) {
    if (fTiles[i] == 0 && (!sinceTiles || fSinceTiles[i] == 0)) continue;
    const int64 l = (i % across) << kTileColumnShift, t = (i / across) << kTileRowShift;
    const int64 r = std::min<int64>(l + (int64{1} << kTileColumnShift), fWidth) - 1;
    const int64 b = std::min<int64>(t + (int64{1} << kTileRowShift), fHeight) - 1;
    if (l <= r && t <= b) fill_box(px, fWidth, fHeight, l, t, r, b, p);
  }
}

void Canvas::ChangedBoxes(std::vector<PixelBox>* boxes, size_t limit) const {
  boxes->clear();
  const int64 w = fWidth, h = fHeight;
  if (w == 0 || h == 0) return;
  if (fWhollyChanged) {
    boxes->push_back(PixelBox{0, 0, fWidth, fHeight});
    return;
  }
  constexpr int64 kTileWidth = int64{1} << kTileColumnShift, kBandRows = int64{1} << kTileRowShift;
  constexpr int64 kMaxTiles = (kMaxSide + kTileWidth - 1) / kTileWidth;
  const int64 tiles = (w + kTileWidth - 1) / kTileWidth;
  const int64 segment = int64{1} << kSegmentShift;
  const uint16* const marks = fMarks.data();
  // The pending marks are read beside the canvas's own, not merged into a
  // copy: that would write a record of the view's size each picture.
  const uint16* const pendingMarks = fHavePending ? fPendingMarks.data() : nullptr;
  const uint16* allTiles = fTiles.data();
  if (fHavePending) {
    // Both records of tiles at once (they are few).
    fMergedTiles = fTiles;
    or_marks(fPendingTiles, fMergedTiles);
    allTiles = fMergedTiles.data();
  }
  uint8 tile[kMaxTiles];
  // The boxes that reach the bottom of the band before this one, by left
  // edge: a run of tiles just like one of them lengthens it.
  size_t open[kMaxTiles], reaching[kMaxTiles];
  size_t openCount = 0;
  for (int64 top = 0; top < h; top += kBandRows) {
    const int64 bottom = std::min(h, top + kBandRows);
    const int64 begin = top * w, end = bottom * w;  // the band's pixels
    bool any = false;
    const uint16* const boxTiles = allTiles + (top >> kTileRowShift) * static_cast<int64>(fTileColumns64);
    // Most bands of a view hold no mark at all.
    const int64 firstSegment = begin >> kSegmentShift, lastSegment = (end - 1) >> kSegmentShift;
    if (!any_marked(boxTiles, tiles) &&
        !any_marked(marks + firstSegment, pendingMarks ? pendingMarks + firstSegment : nullptr,
                    lastSegment - firstSegment + 1)) {
      openCount = 0;
      continue;
    }
    for (int64 i = 0; i < tiles; ++i) {
      tile[i] = boxTiles[i] != 0;
      any |= boxTiles[i] != 0;
    }
    for (int64 s = firstSegment; (s = next_marked(marks, pendingMarks, s, lastSegment + 1)) <= lastSegment; ++s) {
      any = true;
      const int64 a = std::max(s * segment, begin), z = std::min(s * segment + segment, end) - 1;
      const int64 ya = a / w, yz = z / w, xa = a - ya * w, xz = z - yz * w;
      if (ya == yz) {
        for (int64 i = xa / kTileWidth; i <= xz / kTileWidth; ++i) tile[i] = 1;
      } else if (yz == ya + 1 && xz < xa) {
        for (int64 i = xa / kTileWidth; i < tiles; ++i) tile[i] = 1;
        for (int64 i = 0; i <= xz / kTileWidth; ++i) tile[i] = 1;
      } else {
        std::fill(tile, tile + tiles, uint8{1});
      }
    }
    size_t reachingCount = 0, o = 0;
    if (any) {
      for (int64 i = 0; i < tiles;) {
        if (!tile[i]) {
          ++i;
          continue;
        }
        int64 j = i;
        while (j < tiles && tile[j]) ++j;
        const int32 left = static_cast<int32>(i * kTileWidth);
        const int32 width = static_cast<int32>(std::min(j * kTileWidth, w) - i * kTileWidth);
        while (o < openCount && (*boxes)[open[o]].left < left) ++o;
        if (o < openCount && (*boxes)[open[o]].left == left && (*boxes)[open[o]].width == width) {
          (*boxes)[open[o]].height += static_cast<int32>(bottom - top);
          reaching[reachingCount++] = open[o];
        } else {
          reaching[reachingCount++] = boxes->size();
          boxes->push_back(PixelBox{left, static_cast<int32>(top), width, static_cast<int32>(bottom - top)});
        }
        i = j;
      }
    }
    std::copy(reaching, reaching + reachingCount, open);
    openCount = reachingCount;
  }
  // The columns, each as itself, in order of their tops among the rest.
  if (!fThinColumns.empty()) {
    const size_t marked = boxes->size();
    for (const ThinColumn& c : fThinColumns) boxes->push_back(PixelBox{c.x, c.top, 1, c.bottom - c.top + 1});
    std::stable_sort(boxes->begin() + static_cast<std::ptrdiff_t>(marked), boxes->end(),
                     [](const PixelBox& a, const PixelBox& b) { return a.top < b.top; });
    std::inplace_merge(boxes->begin(), boxes->begin() + static_cast<std::ptrdiff_t>(marked), boxes->end(),
                       [](const PixelBox& a, const PixelBox& b) { return a.top < b.top; });
  }
  if (boxes->size() <= limit) return;
  // Too many: one box a band of rows, from the leftmost to the rightmost
  // change in it (the boxes run in order of their tops; a box that spans
  // bands widens the first).
  std::vector<PixelBox> bands;
  for (const PixelBox& b : *boxes) {
    if (!bands.empty() && b.top < bands.back().top + bands.back().height) {
      PixelBox& u = bands.back();
      const int32 right = std::max(u.left + u.width, b.left + b.width);
      const int32 lower = std::max(u.top + u.height, b.top + b.height);
      u.left = std::min(u.left, b.left);
      u.width = right - u.left;
      u.height = lower - u.top;
    } else {
      bands.push_back(b);
    }
  }
  if (bands.size() > limit) {
    PixelBox all = bands.front();
    all.left = 0;
    all.width = fWidth;
    all.height = bands.back().top + bands.back().height - all.top;
    bands.assign(1, all);
  }
  boxes->swap(bands);
}

void Canvas::ChangedRows(const PixelBox& within, std::vector<PixelBox>* runs) const {
  runs->clear();
  const int64 left = std::max<int64>(within.left, 0), top = std::max<int64>(within.top, 0);
  const int64 right = std::min<int64>(static_cast<int64>(within.left) + within.width, fWidth);
  const int64 bottom = std::min<int64>(static_cast<int64>(within.top) + within.height, fHeight);
  if (left >= right) return;
  constexpr int64 kGrain = int64{1} << kSegmentShift;
  static_assert(kSegmentShift == kTileColumnShift, "one step covers a segment and a tile column");
  const uint16* const marks = fMarks.data();
  // The columns that cross `within`.
  const ThinColumn* crossing[kMaxThinColumns];
  size_t crossingCount = 0;
  for (const ThinColumn& c : fThinColumns)
    if (c.x >= left && c.x < right && c.top < bottom && c.bottom >= top) crossing[crossingCount++] = &c;
  for (int64 y = top; y < bottom; ++y) {
    if (fWhollyChanged) {
      runs->push_back(PixelBox{static_cast<int32>(left), static_cast<int32>(y), static_cast<int32>(right - left), 1});
      continue;
    }
    const int64 tileRow = (y >> kTileRowShift) * static_cast<int64>(fTileColumns64);
    const uint16* const tiles = fTiles.data() + tileRow;
    const uint16* const pendingTiles = fHavePending ? fPendingTiles.data() + tileRow : nullptr;
    const int64 rowStart = y * fWidth;
    const size_t rowFirst = runs->size();
    int64 open = -1;  // where the run being gathered starts
    for (int64 x = left; x < right;) {
      // The next grain boundary: of the segment x lies in, or of its tile
      // column (they differ when the width is not a multiple of 64).
      const int64 segmentEnd = (((rowStart + x) >> kSegmentShift) + 1) * kGrain - rowStart;
      const int64 next = std::min({segmentEnd, ((x >> kTileColumnShift) + 1) * kGrain, right});
      const int64 at = (rowStart + x) >> kSegmentShift, column = x >> kTileColumnShift;
      if (marks[at] != 0 || tiles[column] != 0 ||
          (pendingTiles && (fPendingMarks[at] != 0 || pendingTiles[column] != 0))) {
        if (open < 0) open = x;
      } else if (open >= 0) {
        runs->push_back(PixelBox{static_cast<int32>(open), static_cast<int32>(y), static_cast<int32>(x - open), 1});
        open = -1;
      }
      x = next;
    }
    if (open >= 0)
      runs->push_back(PixelBox{static_cast<int32>(open), static_cast<int32>(y), static_cast<int32>(right - open), 1});
    // The columns that cross this row within, in order among its runs,
    // where no run covers them already.
    for (size_t i = 0; i < crossingCount; ++i) {
      const ThinColumn& c = *crossing[i];
      if (y < c.top || y > c.bottom) continue;
      const auto first = runs->begin() + static_cast<std::ptrdiff_t>(rowFirst);
      const auto at = std::lower_bound(first, runs->end(), c.x,
                                       [](const PixelBox& r, int32 x) { return r.left + r.width <= x; });
      if (at != runs->end() && at->left <= c.x) continue;
      runs->insert(at, PixelBox{c.x, static_cast<int32>(y), 1, 1});
    }
  }
}

}  // namespace umbra
