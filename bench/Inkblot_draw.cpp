// One Inkblot picture (erase at speed 0, then the walk) on a full-HD view
// with the default settings. The argument is the erase mode: -1, the
// default, picks an effect at random per picture; 0 .. 8 show what each
// effect adds.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "Inkblot.h"
#include "Message.h"
#include "Stage.h"

namespace {

void BM_InkblotDrawPicture(benchmark::State& st) {
  umbra::test::Stage stage(1920, 1080);
  BMessage settings;
  settings.AddInt32("eraseSpeed", 0);
  settings.AddInt32("eraseMode", static_cast<int32>(st.range(0)));
  Inkblot inkblot(&settings, 0);
  srandom(1);
  inkblot.StartSaver(&stage.view(), false);
  int32 frame = 0;
  for (auto _ : st) inkblot.Draw(&stage.view(), frame++);
  st.counters["per_pixel"] = benchmark::Counter(
      1920.0 * 1080.0,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_InkblotDrawPicture)->DenseRange(-1, 8)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
