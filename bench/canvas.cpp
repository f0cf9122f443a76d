// The canvas's primitive streams on a full-HD view, each through BView as the
// modules draw, next to a plain loop that stores the same pixels (or memset /
// memmove of the same bytes): the machine's limit for that stream.
// items_per_second counts pixels written.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Bitmap.h"
#include "Canvas.h"
#include "Stage.h"

namespace {

using umbra::pixel_t;

constexpr int32 kWidth = 1920;
constexpr int32 kHeight = 1080;
const rgb_color kWhite{255, 255, 255, 255};

void count_pixels(benchmark::State& state, int64 perIteration) {
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * perIteration);
}

// --- single pixels (fizzle, Turnworm, point plots) -------------------------

// Random points over the whole view (each store misses the caches), or in
// a 128 x 128 corner that stays in cache (the cost of the call itself).
struct Points {
  std::vector<BPoint> points;
  std::vector<uint32> offsets;
  explicit Points(size_t n, int32 w = kWidth, int32 h = kHeight) {
    srandom(1);
    for (size_t i = 0; i < n; ++i) {
      const int32 x = random() % w, y = random() % h;
      points.emplace_back(x, y);
      offsets.push_back(static_cast<uint32>(y * kWidth + x));
    }
  }
};

void BM_PixelStrokeLine(benchmark::State& state) {
  umbra::test::Stage stage(kWidth, kHeight);
  const int32 side = static_cast<int32>(state.range(0));
  const Points pts(1 << 20, std::min(side, kWidth), std::min(side, kHeight));
  BView& view = stage.view();
  for (auto _ : state) {
    for (const BPoint& p : pts.points) view.StrokeLine(p, p, B_SOLID_HIGH);
    benchmark::ClobberMemory();
  }
  count_pixels(state, static_cast<int64>(pts.points.size()));
}
BENCHMARK(BM_PixelStrokeLine)->Arg(128)->Arg(kWidth);

void BM_PixelPlainLoop(benchmark::State& state) {
  umbra::test::Stage stage(kWidth, kHeight);
  const int32 side = static_cast<int32>(state.range(0));
  const Points pts(1 << 20, std::min(side, kWidth), std::min(side, kHeight));
  pixel_t* px = stage.canvas().pixels();
  const pixel_t c = umbra::pack_opaque(kWhite);
  for (auto _ : state) {
    for (uint32 o : pts.offsets) px[o] = c;
    benchmark::ClobberMemory();
  }
  count_pixels(state, static_cast<int64>(pts.offsets.size()));
}
BENCHMARK(BM_PixelPlainLoop)->Arg(128)->Arg(kWidth);

// --- Fringe: a picture of one-step diagonal lines in row line arrays --------

void BM_FringeLineArrays(benchmark::State& state) {
  umbra::test::Stage stage(kWidth, kHeight);
  BView& view = stage.view();
  const int32 w = kWidth - 1, h = kHeight - 1;
  std::vector<rgb_color> colours(256);
  for (int32 i = 0; i < 256; ++i) colours[static_cast<size_t>(i)] = rgb_color{static_cast<uint8>(i), 0, 0, 255};
  for (auto _ : state) {
    for (int32 y = 0; y < h; ++y) {
      view.BeginLineArray(w);
      for (int32 x = 0; x < w; ++x)
        view.AddLine(BPoint(x, y), BPoint(x + 1, y + 1), colours[static_cast<size_t>((x * x + y * y) & 255)]);
      view.EndLineArray();
      view.Sync();
    }
    benchmark::ClobberMemory();
  }
  count_pixels(state, 2 * static_cast<int64>(w) * h);
}
BENCHMARK(BM_FringeLineArrays)->Unit(benchmark::kMillisecond);

// The same lines straight into the canvas, without the view's call.
void BM_FringeCanvasDirect(benchmark::State& state) {
  umbra::test::Stage stage(kWidth, kHeight);
  umbra::Canvas& canvas = stage.canvas();
  const int32 w = kWidth - 1, h = kHeight - 1;
  std::vector<pixel_t> colours(256);
  for (int32 i = 0; i < 256; ++i)
    colours[static_cast<size_t>(i)] = umbra::pack_opaque(rgb_color{static_cast<uint8>(i), 0, 0, 255});
  for (auto _ : state) {
    for (int32 y = 0; y < h; ++y)
      for (int32 x = 0; x < w; ++x)
        canvas.StrokeLine(BPoint(x, y), BPoint(x + 1, y + 1), colours[static_cast<size_t>((x * x + y * y) & 255)]);
    benchmark::ClobberMemory();
  }
  count_pixels(state, 2 * static_cast<int64>(w) * h);
}
BENCHMARK(BM_FringeCanvasDirect)->Unit(benchmark::kMillisecond);

void BM_FringePlainLoop(benchmark::State& state) {
  umbra::test::Stage stage(kWidth, kHeight);
  pixel_t* px = stage.canvas().pixels();
  const int32 w = kWidth - 1, h = kHeight - 1;
  std::vector<pixel_t> colours(256);
  for (int32 i = 0; i < 256; ++i)
    colours[static_cast<size_t>(i)] = umbra::pack_opaque(rgb_color{static_cast<uint8>(i), 0, 0, 255});
  for (auto _ : state) {
    for (int32 y = 0; y < h; ++y) {
      pixel_t* row = px + static_cast<size_t>(y) * kWidth;
      for (int32 x = 0; x < w; ++x) {
        const pixel_t c = colours[static_cast<size_t>((x * x + y * y) & 255)];
        row[x] = c;
        row[kWidth + x + 1] = c;
      }
      benchmark::DoNotOptimize(row);
    }
    benchmark::ClobberMemory();
  }
  count_pixels(state, 2 * static_cast<int64>(w) * h);
}
BENCHMARK(BM_FringePlainLoop)->Unit(benchmark::kMillisecond);

// The plain loop given float points as the view is, rounding each with
// floor(v + 0.5) but checking nothing: what the interface itself costs.
void BM_FringePlainFloatLoop(benchmark::State& state) {
  umbra::test::Stage stage(kWidth, kHeight);
  pixel_t* px = stage.canvas().pixels();
  const int32 w = kWidth - 1, h = kHeight - 1;
  std::vector<pixel_t> colours(256);
  for (int32 i = 0; i < 256; ++i)
    colours[static_cast<size_t>(i)] = umbra::pack_opaque(rgb_color{static_cast<uint8>(i), 0, 0, 255});
  auto pixel = [](float v) { return static_cast<int64>(static_cast<double>(v) + 1048576.5) - 1048576; };
  for (auto _ : state) {
    for (int32 y = 0; y < h; ++y) {
      for (int32 x = 0; x < w; ++x) {
        const BPoint a(x, y), b(x + 1, y + 1);
        const pixel_t c = colours[static_cast<size_t>((x * x + y * y) & 255)];
        px[pixel(a.y) * kWidth + pixel(a.x)] = c;
        px[pixel(b.y) * kWidth + pixel(b.x)] = c;
      }
    }
    benchmark::ClobberMemory();
  }
  count_pixels(state, 2 * static_cast<int64>(w) * h);
}
BENCHMARK(BM_FringePlainFloatLoop)->Unit(benchmark::kMillisecond);

// --- long lines at random -------------------------------------------------

struct Segment {
  int32 x0, y0, x1, y1;
};

std::vector<Segment> random_segments(size_t n) {
  srandom(2);
  std::vector<Segment> s(n);
  for (Segment& g : s) g = {static_cast<int32>(random() % kWidth), static_cast<int32>(random() % kHeight),
                            static_cast<int32>(random() % kWidth), static_cast<int32>(random() % kHeight)};
  return s;
}

int64 segment_pixels(const std::vector<Segment>& s) {
  int64 n = 0;
  for (const Segment& g : s) n += std::max(std::abs(g.x1 - g.x0), std::abs(g.y1 - g.y0)) + 1;
  return n;
}

void BM_LongLines(benchmark::State& state) {
  umbra::test::Stage stage(kWidth, kHeight);
  const auto segments = random_segments(4096);
  BView& view = stage.view();
  for (auto _ : state) {
    for (const Segment& g : segments) view.StrokeLine(BPoint(g.x0, g.y0), BPoint(g.x1, g.y1), B_SOLID_HIGH);
    benchmark::ClobberMemory();
  }
  count_pixels(state, segment_pixels(segments));
}
BENCHMARK(BM_LongLines);

// A textbook Bresenham on lines known to lie on the canvas.
void BM_LongLinesPlainLoop(benchmark::State& state) {
  umbra::test::Stage stage(kWidth, kHeight);
  const auto segments = random_segments(4096);
  pixel_t* px = stage.canvas().pixels();
  const pixel_t c = umbra::pack_opaque(kWhite);
  for (auto _ : state) {
    for (const Segment& g : segments) {
      int32 x = g.x0, y = g.y0;
      const int32 dx = std::abs(g.x1 - g.x0), dy = -std::abs(g.y1 - g.y0);
      const int32 sx = g.x0 < g.x1 ? 1 : -1, sy = g.y0 < g.y1 ? 1 : -1;
      int32 err = dx + dy;
      for (;;) {
        px[static_cast<size_t>(y) * kWidth + x] = c;
        if (x == g.x1 && y == g.y1) break;
        const int32 e2 = 2 * err;
        if (e2 >= dy) {
          err += dy;
          x += sx;
        }
        if (e2 <= dx) {
          err += dx;
          y += sy;
        }
      }
    }
    benchmark::ClobberMemory();
  }
  count_pixels(state, segment_pixels(segments));
}
BENCHMARK(BM_LongLinesPlainLoop);

// --- horizontal and vertical lines (the line erasers) ----------------------

void BM_HorizontalLines(benchmark::State& state) {
  umbra::test::Stage stage(kWidth, kHeight);
  BView& view = stage.view();
  for (auto _ : state) {
    for (int32 y = 0; y < kHeight; ++y) view.StrokeLine(BPoint(0, y), BPoint(kWidth - 1, y), B_SOLID_HIGH);
    benchmark::ClobberMemory();
  }
  count_pixels(state, static_cast<int64>(kWidth) * kHeight);
}
BENCHMARK(BM_HorizontalLines);

void BM_VerticalLines(benchmark::State& state) {
  umbra::test::Stage stage(kWidth, kHeight);
  BView& view = stage.view();
  for (auto _ : state) {
    for (int32 x = 0; x < kWidth; ++x) view.StrokeLine(BPoint(x, 0), BPoint(x, kHeight - 1), B_SOLID_HIGH);
    benchmark::ClobberMemory();
  }
  count_pixels(state, static_cast<int64>(kWidth) * kHeight);
}
BENCHMARK(BM_VerticalLines);

void BM_VerticalPlainLoop(benchmark::State& state) {
  umbra::test::Stage stage(kWidth, kHeight);
  pixel_t* px = stage.canvas().pixels();
  const pixel_t c = umbra::pack_opaque(kWhite);
  for (auto _ : state) {
    for (int32 x = 0; x < kWidth; ++x) {
      benchmark::DoNotOptimize(x);  // one column at a time, as the lines go
      for (int32 y = 0; y < kHeight; ++y) px[static_cast<size_t>(y) * kWidth + x] = c;
    }
    benchmark::ClobberMemory();
  }
  count_pixels(state, static_cast<int64>(kWidth) * kHeight);
}
BENCHMARK(BM_VerticalPlainLoop);

// --- rectangles -------------------------------------------------------------

void BM_FillRect(benchmark::State& state) {
  const int32 side = static_cast<int32>(state.range(0));
  umbra::test::Stage stage(kWidth, kHeight);
  BView& view = stage.view();
  const int32 across = side >= kWidth ? 1 : kWidth / side, down = side >= kHeight ? 1 : kHeight / side;
  const int32 w = std::min(side, kWidth), h = std::min(side, kHeight);
  for (auto _ : state) {
    for (int32 j = 0; j < down; ++j)
      for (int32 i = 0; i < across; ++i)
        view.FillRect(BRect(i * side, j * side, i * side + w - 1, j * side + h - 1), B_SOLID_HIGH);
    benchmark::ClobberMemory();
  }
  count_pixels(state, static_cast<int64>(across) * down * w * h);
}
BENCHMARK(BM_FillRect)->Arg(4)->Arg(64)->Arg(kWidth);

// A colour whose four bytes differ, so that no memset can stand in.
void BM_FillRectColour(benchmark::State& state) {
  umbra::test::Stage stage(kWidth, kHeight);
  BView& view = stage.view();
  view.SetHighColor(200, 100, 50);
  for (auto _ : state) {
    view.FillRect(view.Bounds(), B_SOLID_HIGH);
    benchmark::ClobberMemory();
  }
  count_pixels(state, static_cast<int64>(kWidth) * kHeight);
}
BENCHMARK(BM_FillRectColour);

// A non-memset fill of the same colour: a plain store loop.
void BM_FillColourPlainLoop(benchmark::State& state) {
  umbra::test::Stage stage(kWidth, kHeight);
  pixel_t* px = stage.canvas().pixels();
  const pixel_t c = umbra::pack_opaque(rgb_color{200, 100, 50, 255});
  for (auto _ : state) {
    for (size_t i = 0, n = static_cast<size_t>(kWidth) * kHeight; i < n; ++i) px[i] = c;
    benchmark::ClobberMemory();
  }
  count_pixels(state, static_cast<int64>(kWidth) * kHeight);
}
BENCHMARK(BM_FillColourPlainLoop);

void BM_FillRectPlainLoop(benchmark::State& state) {
  const int32 side = static_cast<int32>(state.range(0));
  umbra::test::Stage stage(kWidth, kHeight);
  pixel_t* px = stage.canvas().pixels();
  const pixel_t c = umbra::pack_opaque(kWhite);
  const int32 across = side >= kWidth ? 1 : kWidth / side, down = side >= kHeight ? 1 : kHeight / side;
  const int32 w = std::min(side, kWidth), h = std::min(side, kHeight);
  for (auto _ : state) {
    for (int32 j = 0; j < down; ++j)
      for (int32 i = 0; i < across; ++i)
        for (int32 y = j * side; y < j * side + h; ++y) std::fill_n(px + static_cast<size_t>(y) * kWidth + i * side, w, c);
    benchmark::ClobberMemory();
  }
  count_pixels(state, static_cast<int64>(across) * down * w * h);
}
BENCHMARK(BM_FillRectPlainLoop)->Arg(4)->Arg(64)->Arg(kWidth);

// memset of the whole raster: bytes of one value, the very limit.
void BM_Memset(benchmark::State& state) {
  umbra::test::Stage stage(kWidth, kHeight);
  pixel_t* px = stage.canvas().pixels();
  for (auto _ : state) {
    std::memset(px, 0xff, static_cast<size_t>(kWidth) * kHeight * sizeof(pixel_t));
    benchmark::ClobberMemory();
  }
  count_pixels(state, static_cast<int64>(kWidth) * kHeight);
}
BENCHMARK(BM_Memset);

// --- polygons, arcs, ellipses ----------------------------------------------

// squaretate's shapes: four big triangles from the sides, 51 steps.
void BM_SquaretateTriangles(benchmark::State& state) {
  umbra::test::Stage stage(kWidth, kHeight);
  BView& view = stage.view();
  const int32 W = kWidth - 1, H = kHeight - 1, steps = 2 * W / 25;
  int64 pixels = 0;
  for (auto _ : state) {
    for (int32 i = 0; i < steps; ++i) {
      const float ty = static_cast<float>(i * H / steps), tx = static_cast<float>(i * W / steps);
      const BPoint t[4][3] = {{{0, 0}, {float(W), 0}, {0, ty}},
                              {{0, 0}, {0, float(H)}, {tx, float(H)}},
                              {{float(W), float(H)}, {0, float(H)}, {float(W), H - ty}},
                              {{float(W), float(H)}, {float(W), 0}, {W - tx, 0}}};
      for (const auto& tri : t) view.FillPolygon(tri, 3, B_SOLID_HIGH);
    }
    benchmark::ClobberMemory();
  }
  // Pixels of one pass, counted once outside the timing.
  {
    umbra::Canvas count(kWidth, kHeight);
    const umbra::pixel_t black = count.at(0, 0);
    for (int32 i = 0; i < steps; ++i) {
      const float ty = static_cast<float>(i * H / steps), tx = static_cast<float>(i * W / steps);
      const BPoint t[4][3] = {{{0, 0}, {float(W), 0}, {0, ty}},
                              {{0, 0}, {0, float(H)}, {tx, float(H)}},
                              {{float(W), float(H)}, {0, float(H)}, {float(W), H - ty}},
                              {{float(W), float(H)}, {float(W), 0}, {W - tx, 0}}};
      for (const auto& tri : t) {
        count.Fill(black);
        count.FillPolygon(tri, 3, 1);
        for (int32 y = 0; y < kHeight; ++y)
          for (int32 x = 0; x < kWidth; ++x) pixels += count.at(x, y) == 1;
      }
    }
  }
  count_pixels(state, pixels);
}
BENCHMARK(BM_SquaretateTriangles)->Unit(benchmark::kMillisecond);

void BM_SmallTriangles(benchmark::State& state) {
  umbra::test::Stage stage(kWidth, kHeight);
  BView& view = stage.view();
  srandom(3);
  std::vector<BPoint> pts;
  for (int i = 0; i < 3 * 4096; ++i)
    pts.emplace_back(static_cast<float>(random() % 20000) / 10.0f, static_cast<float>(random() % 11000) / 10.0f);
  for (size_t i = 0; i < pts.size(); i += 3) {  // keep them small: within 16 px of the first corner
    pts[i + 1] = BPoint(pts[i].x + static_cast<float>(random() % 160) / 10.0f, pts[i].y + static_cast<float>(random() % 40) / 10.0f);
    pts[i + 2] = BPoint(pts[i].x + static_cast<float>(random() % 60) / 10.0f, pts[i].y + static_cast<float>(random() % 160) / 10.0f);
  }
  for (auto _ : state) {
    for (size_t i = 0; i < pts.size(); i += 3) view.FillPolygon(&pts[i], 3, B_SOLID_HIGH);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 4096);
  state.SetLabel("items = triangles");
}
BENCHMARK(BM_SmallTriangles);

// circle_wipe: 64 sectors of 5.625 degrees, radius max(W, H), the whole view.
void BM_CircleSectors(benchmark::State& state) {
  umbra::test::Stage stage(kWidth, kHeight);
  BView& view = stage.view();
  const int32 W = kWidth - 1, H = kHeight - 1;
  const float R = static_cast<float>(std::max(W, H));
  const BPoint centre(W / 2, H / 2);
  for (auto _ : state) {
    for (int32 a = 0; a < 23040; a += 360) view.FillArc(centre, R, R, (a + 1234) % 23040 * 0.015625f, 5.625f, B_SOLID_HIGH);
    benchmark::ClobberMemory();
  }
  count_pixels(state, static_cast<int64>(kWidth) * kHeight);
}
BENCHMARK(BM_CircleSectors)->Unit(benchmark::kMillisecond);

// three_circle_wipe: 240 sectors of 1.5 degrees.
void BM_NarrowSectors(benchmark::State& state) {
  umbra::test::Stage stage(kWidth, kHeight);
  BView& view = stage.view();
  const int32 W = kWidth - 1, H = kHeight - 1;
  const float R = static_cast<float>(std::max(W, H));
  const BPoint centre(W / 2, H / 2);
  for (auto _ : state) {
    for (int32 a = 0; a < 23040; a += 96) view.FillArc(centre, R, R, a * 0.015625f, 1.5f, B_SOLID_HIGH);
    benchmark::ClobberMemory();
  }
  count_pixels(state, static_cast<int64>(kWidth) * kHeight);
}
BENCHMARK(BM_NarrowSectors)->Unit(benchmark::kMillisecond);

// Fireworks' pieces: small discs.
void BM_SmallEllipses(benchmark::State& state) {
  umbra::test::Stage stage(kWidth, kHeight);
  BView& view = stage.view();
  srandom(4);
  std::vector<BRect> rects;
  int64 area = 0;
  for (int i = 0; i < 4096; ++i) {
    const float x = random() % (kWidth - 12), y = random() % (kHeight - 12), s = 1 + random() % 10;
    rects.emplace_back(x, y, x + s, y + s);
    area += static_cast<int64>((s + 1) * (s + 1));
  }
  for (auto _ : state) {
    for (const BRect& r : rects) view.FillEllipse(r, B_SOLID_HIGH);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 4096);
  state.SetLabel("items = ellipses; mean box " + std::to_string(area / 4096) + " px");
}
BENCHMARK(BM_SmallEllipses);

// --- block moves (Melt) -----------------------------------------------------

struct Block {
  BRect src, dst;
};

std::vector<Block> melt_blocks(size_t n, int64* pixels) {
  srandom(5);
  const int32 w = kWidth - 1, h = kHeight - 1;
  std::vector<Block> blocks;
  *pixels = 0;
  for (size_t i = 0; i < n; ++i) {
    const int32 l = random() % (w - 1), t = random() % h;
    const int32 bw = random() % (w - l), bh = random() % (h - t);
    const int32 dir = random() & 3;
    const int32 dl = l + (dir == 0 ? -1 : dir == 1 ? 1 : 0), dt = t + (dir == 2 ? -1 : dir == 3 ? 1 : 0);
    blocks.push_back({BRect(l, t, l + bw, t + bh), BRect(dl, dt, dl + bw, dt + bh)});
    *pixels += static_cast<int64>(bw + 1) * (bh + 1);
  }
  return blocks;
}

void BM_MeltCopyBits(benchmark::State& state) {
  umbra::test::Stage stage(kWidth, kHeight);
  BView& view = stage.view();
  int64 pixels;
  const auto blocks = melt_blocks(100, &pixels);
  for (auto _ : state) {
    for (const Block& b : blocks) view.CopyBits(b.src, b.dst);
    benchmark::ClobberMemory();
  }
  count_pixels(state, pixels);
}
BENCHMARK(BM_MeltCopyBits)->Unit(benchmark::kMillisecond);

// memmove of the same rows, in the same order, without any clipping.
void BM_MeltPlainMemmove(benchmark::State& state) {
  umbra::test::Stage stage(kWidth, kHeight);
  pixel_t* px = stage.canvas().pixels();
  int64 pixels;
  const auto blocks = melt_blocks(100, &pixels);
  for (auto _ : state) {
    for (const Block& b : blocks) {
      const int32 l = static_cast<int32>(b.src.left), t = static_cast<int32>(b.src.top);
      const int32 w = static_cast<int32>(b.src.right) - l + 1, h = static_cast<int32>(b.src.bottom) - t + 1;
      const int32 dl = static_cast<int32>(b.dst.left), dt = static_cast<int32>(b.dst.top);
      // Rows and columns that stay on the canvas, as the copy clips them.
      const int32 x0 = std::max({l, 0, -(dl - l)}) , x1 = std::min({l + w - 1, kWidth - 1, kWidth - 1 - (dl - l)});
      const int32 y0 = std::max({t, 0, -(dt - t)}), y1 = std::min({t + h - 1, kHeight - 1, kHeight - 1 - (dt - t)});
      const size_t bytes = static_cast<size_t>(x1 - x0 + 1) * sizeof(pixel_t);
      const int32 oy = dt - t, ox = dl - l;
      if (oy > 0)
        for (int32 y = y1; y >= y0; --y)
          std::memmove(px + static_cast<size_t>(y + oy) * kWidth + x0 + ox, px + static_cast<size_t>(y) * kWidth + x0, bytes);
      else
        for (int32 y = y0; y <= y1; ++y)
          std::memmove(px + static_cast<size_t>(y + oy) * kWidth + x0 + ox, px + static_cast<size_t>(y) * kWidth + x0, bytes);
    }
    benchmark::ClobberMemory();
  }
  count_pixels(state, pixels);
}
BENCHMARK(BM_MeltPlainMemmove)->Unit(benchmark::kMillisecond);

// --- scaled bitmaps (Melt's preview capture) --------------------------------

void BM_DrawBitmapScaled(benchmark::State& state) {
  const int32 bw = static_cast<int32>(state.range(0)), bh = static_cast<int32>(state.range(1));
  umbra::test::Stage stage(kWidth, kHeight);
  BView& view = stage.view();
  BBitmap bitmap(BRect(0, 0, bw - 1, bh - 1), B_RGB32);
  auto* bits = static_cast<pixel_t*>(bitmap.Bits());
  for (int32 i = 0; i < bw * bh; ++i) bits[i] = static_cast<pixel_t>(i * 2654435761u);
  for (auto _ : state) {
    view.DrawBitmapAsync(&bitmap, bitmap.Bounds(), view.Bounds());
    benchmark::ClobberMemory();
  }
  count_pixels(state, static_cast<int64>(kWidth) * kHeight);
}
BENCHMARK(BM_DrawBitmapScaled)->Args({640, 480})->Args({2560, 1440})->Unit(benchmark::kMillisecond);

void BM_MemcpyScreen(benchmark::State& state) {
  umbra::test::Stage stage(kWidth, kHeight);
  std::vector<pixel_t> from(static_cast<size_t>(kWidth) * kHeight, 7);
  for (auto _ : state) {
    std::memcpy(stage.canvas().pixels(), from.data(), from.size() * sizeof(pixel_t));
    benchmark::ClobberMemory();
  }
  count_pixels(state, static_cast<int64>(kWidth) * kHeight);
}
BENCHMARK(BM_MemcpyScreen)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
