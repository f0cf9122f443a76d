// One Wavetrail Draw (the clear of the view and 1500 points) on a full-HD
// view with the default settings.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "Message.h"
#include "Stage.h"
#include "Wavetrail.h"

namespace {

constexpr double kPoints = 1500;  // the default "cycles"

void BM_WavetrailDraw(benchmark::State& st) {
  umbra::test::Stage stage(1920, 1080);
  BMessage settings;
  Wavetrail wave(&settings, 0);
  srandom(1);
  wave.StartSaver(&stage.view(), false);
  wave.Draw(&stage.view(), 0);
  int32 frame = 1;
  for (auto _ : st) wave.Draw(&stage.view(), frame++);
  st.counters["ns/point"] = benchmark::Counter(
      kPoints * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  st.counters["ns/pixel"] = benchmark::Counter(
      (1920.0 * 1080.0 + kPoints) * 1e-9,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_WavetrailDraw)->Unit(benchmark::kMicrosecond);

// Frame 0 does not clear: the points alone.
void BM_WavetrailPointsOnly(benchmark::State& st) {
  umbra::test::Stage stage(1920, 1080);
  BMessage settings;
  Wavetrail wave(&settings, 0);
  srandom(1);
  wave.StartSaver(&stage.view(), false);
  for (auto _ : st) wave.Draw(&stage.view(), 0);
  st.counters["ns/point"] = benchmark::Counter(
      kPoints * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_WavetrailPointsOnly)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
