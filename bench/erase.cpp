// The erase effects at speed 0 on a full-HD view, in time per pixel of the
// view; and fizzle's two million single-pixel calls against a loop that
// stores the same pixels in the same order straight into the raster.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "Canvas.h"
#include "Stage.h"
#include "erase_effects.h"

namespace {

constexpr int32 kWidth = 1920;
constexpr int32 kHeight = 1080;

void set_per_pixel(benchmark::State& state) {
  // The rate is per iteration and inverted, so it reads as seconds per pixel: an iteration of
  // 2.0736 ms over 2,073,600 pixels gives 1 ns.
  state.counters["per_pixel"] =
      benchmark::Counter(static_cast<double>(kWidth) * kHeight,
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Effect(benchmark::State& state, erase_effect effect) {
  umbra::test::Stage stage(kWidth, kHeight);
  for (auto _ : state) {
    // Reseeding makes each iteration repeat the same random draws, so the timings compare like
    // with like.
    srandom(1);
    effect(&stage.view(), 0, 25);
    stage.clock().ForgetSnoozes();
    benchmark::ClobberMemory();
  }
  set_per_pixel(state);
}

// The second argument only names the run, here BM_Effect/random_lines; the third is the function
// passed as effect.
BENCHMARK_CAPTURE(BM_Effect, random_lines, random_lines)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Effect, venetian, venetian)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Effect, triple_wipe, triple_wipe)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Effect, quad_wipe, quad_wipe)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Effect, circle_wipe, circle_wipe)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Effect, three_circle_wipe, three_circle_wipe)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Effect, squaretate, squaretate)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Effect, fizzle, fizzle)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Effect, random_squares, random_squares)->Unit(benchmark::kMillisecond);

// fizzle's pixel order without the view: the same draws, cells and passes,
// each pixel stored directly (clipped as the canvas clips).
void BM_FizzlePlainLoop(benchmark::State& state) {
  umbra::test::Stage stage(kWidth, kHeight);
  umbra::pixel_t* pixels = stage.canvas().WritablePixels();
  const umbra::pixel_t white = umbra::pack_opaque(rgb_color{255, 255, 255, 255});
  const int32 w = kWidth - 1;
  const int32 h = kHeight - 1;
  // Rounds up to 62 columns and 35 rows of 31-pixel cells, covering 1922 by 1085, slightly more
  // than the raster.
  const int32 nx = (w + 30) / 31;
  const int32 ny = (h + 30) / 31;
  std::vector<int32> ox(static_cast<size_t>(nx) * ny), oy(ox.size());
  for (auto _ : state) {
    srandom(1);
    int32 order[961];
    int32 pool[961];
    for (int32 i = 0; i < 961; ++i) pool[i] = i;
    // A shuffle without repeats: the last live pool entry fills the drawn slot, so order ends as a
    // permutation of 0..960.
    for (int32 i = 0; i < 961; ++i) {
      const int32 j = static_cast<int32>(random() % (961 - i));
      order[pool[j]] = i;
      pool[j] = pool[960 - i];
    }
    // Columns run outermost although storage is by row; swapping the loops would hand the draws to
    // different cells.
    for (int32 cx = 0; cx < nx; ++cx)
      for (int32 cy = 0; cy < ny; ++cy) {
        ox[cy * nx + cx] = static_cast<int32>(random() % 31);
        oy[cy * nx + cx] = static_cast<int32>(random() % 31);
      }
    // Each pass visits one position per cell; order[k] = 100 gives u = 7, v = 3.
    for (int32 k = 0; k < 961; ++k) {
      const int32 u = order[k] % 31;
      const int32 v = order[k] / 31;
      for (int32 cy = 0; cy < ny; ++cy) {
        const int32 y0 = 31 * cy;
        for (int32 cx = 0; cx < nx; ++cx) {
          const int32 x0 = 31 * cx;
          // 31 is prime and the multiplier stays in 1..30, so the 31 values of u reach 31
          // different columns. With cx = 2, offset 10 and u = 12, px is 62 + 46 % 31 = 77.
          const int32 px = x0 + (ox[cy * nx + cx] + (cx % 30 + 1) * u) % 31;
          const int32 py = y0 + (oy[cy * nx + cx] + (cy % 30 + 1) * v) % 31;
          // Edge cells overhang: the last column starts at 1891, so offsets 29 and 30 would wrap
          // into the next row.
          if (px < kWidth && py < kHeight) pixels[static_cast<size_t>(py) * kWidth + px] = white;
        }
      }
      // Keeps the compiler from merging one pass's stores with those of later passes.
      benchmark::ClobberMemory();
    }
  }
  set_per_pixel(state);
}

BENCHMARK(BM_FizzlePlainLoop)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
