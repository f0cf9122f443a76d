// One Turnworm Draw (a step of each of the 60 worms, and of a wipe when one
// is in progress) on a full-HD view with the default settings.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "Message.h"
#include "Stage.h"
#include "Turnworm.h"

struct TurnwormProbe {
  static int32 filledCells(const Turnworm& t) { return t.filledCells; }
};

namespace {

void BM_TurnwormDraw(benchmark::State& st) {
  umbra::test::Stage stage(1920, 1080);
  BMessage settings;
  Turnworm worms(&settings, 0);
  srandom(1);
  worms.StartSaver(&stage.view(), false);
  int64 pixels = 0;
  int32 frame = 0;
  for (auto _ : st) {
    const int32 before = TurnwormProbe::filledCells(worms);
    worms.Draw(&stage.view(), frame++);
    const int32 after = TurnwormProbe::filledCells(worms);
    // The count starts again from 0 when a wipe begins.
    pixels += after >= before ? after - before : after;
  }
  st.counters["ns/pixel"] =
      benchmark::Counter(static_cast<double>(pixels) * 1e-9,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  st.counters["pixels/draw"] =
      static_cast<double>(pixels) / static_cast<double>(st.iterations() ? st.iterations() : 1);
}
BENCHMARK(BM_TurnwormDraw)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
