// One Fireworks frame on a full-HD view with the default settings, once the
// sky is busy.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "Fireworks.h"
#include "Message.h"
#include "Stage.h"

struct FireworksProbe {
  static int32 InUse(Fireworks& f, uint32 count) {
    int32 n = 0;
    for (uint32 i = 0; i < count; ++i) n += !f.projectiles[i].onFreeList;
    return n;
  }
};

namespace {

void BM_FireworksDraw(benchmark::State& st) {
  umbra::test::Stage stage(1920, 1080);
  BMessage settings;
  Fireworks fireworks(&settings, 0);
  srandom(1);
  fireworks.StartSaver(&stage.view(), false);
  int32 frame = 0;
  // Long enough for rockets to have burst and pieces to be falling.
  for (; frame < 3000; ++frame) fireworks.Draw(&stage.view(), frame);
  double inFlight = 0;
  for (auto _ : st) {
    fireworks.Draw(&stage.view(), frame++);
    inFlight += FireworksProbe::InUse(fireworks, 100);
  }
  st.counters["records"] = benchmark::Counter(inFlight, benchmark::Counter::kAvgIterations);
  st.counters["ns/record"] =
      benchmark::Counter(inFlight * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FireworksDraw)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
