// One Fringe picture on a full-HD view (about two million AddLine calls)
// against the plain loop it stands for: the same colour index per pixel,
// the pixel stored straight into the canvas.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "Canvas.h"
#include "Fringe.h"
#include "Message.h"
#include "Stage.h"
#include "colors.h"
#include "ring_index.h"
#include "quiet_stdout.h"

namespace {

constexpr int32 kWidth = 1920;
constexpr int32 kHeight = 1080;

void BM_FringeDrawPicture(benchmark::State& st) {
  umbra::test::Stage stage(kWidth, kHeight);
  BMessage settings;
  Fringe fringe(&settings, 0);
  srandom(1);
  fringe.StartSaver(&stage.view(), false);
  int32 frame = 1;
  {
    umbra::bench::QuietStdout quiet;
    for (auto _ : st) fringe.Draw(&stage.view(), frame++);
  }
  st.counters["ns/pixel"] = benchmark::Counter(
      static_cast<double>(kWidth - 1) * (kHeight - 1) * 1e-9,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FringeDrawPicture)->Unit(benchmark::kMillisecond);

// The same picture as a plain loop: the same ring index per pixel, the
// pixel stored.
void BM_PlainRingLoop(benchmark::State& st) {
  umbra::Canvas canvas(kWidth, kHeight);
  int64 ncolors = 64;
  benchmark::DoNotOptimize(ncolors);  // a setting, not a constant
  rgb_color map[64 + 2] = {};
  int32 count = 64;
  make_color_ramp(0, 1.0, 1.0, 240, 1.0, 0.8, map, &count, true);
  const double inverse = 1.0 / static_cast<double>(ncolors);
  const int32 w = kWidth - 1, h = kHeight - 1;
  srandom(1);
  for (auto _ : st) {
    const double scale = static_cast<double>(random() % 50 + 1);
    const int32 xo = static_cast<int32>(random() % w) - w / 2;
    const int32 yo = static_cast<int32>(random() % w) - w / 2;
    for (int32 y = 0; y < h; ++y) {
      umbra::pixel_t* row = canvas.WritableRow(y);
      const double dy = static_cast<double>(y) + yo;
      const double dy2 = dy * dy;
      for (int32 x = 0; x < w; ++x) {
        const double dx = static_cast<double>(x) + xo;
        const uint32 k = umbra::ring_index((dx * dx + dy2) / scale, ncolors, inverse);
        row[x] = umbra::pack_opaque(map[k]);
      }
    }
    benchmark::ClobberMemory();
  }
  st.counters["ns/pixel"] = benchmark::Counter(
      static_cast<double>(w) * h * 1e-9,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlainRingLoop)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
