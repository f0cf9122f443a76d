// One Tendril curve on a full-HD view with the default settings.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "Message.h"
#include "Stage.h"
#include "Tendril.h"

// The probe hands out the pointer that Tendril itself holds, so a write through it is seen by the
// next Draw.
struct TendrilProbe {
  static GrowthState* state(Tendril& t) { return t.state; }
};

namespace {

void BM_TendrilDrawCurve(benchmark::State& st) {
  umbra::test::Stage stage(1920, 1080);
  BMessage settings;
  Tendril tendril(&settings, 0);
  srandom(1);
  tendril.StartSaver(&stage.view(), false);
  tendril.Draw(&stage.view(), 0);
  int32 frame = 1;
  double segments = 0;
  for (auto _ : st) {
    // Set again before each Draw, so the count cannot run down however long the benchmark runs.
    TendrilProbe::state(tendril)->curvesLeft = 1000;  // a curve, never an erase
    tendril.Draw(&stage.view(), frame++);
    segments += TendrilProbe::state(tendril)->segments;
  }
  st.counters["segments"] = benchmark::Counter(segments, benchmark::Counter::kAvgIterations);
  // Inverted rate: time divided by the segments summed over the loop, not by a fixed count.
  st.counters["per_segment"] =
      benchmark::Counter(segments, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TendrilDrawCurve)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
