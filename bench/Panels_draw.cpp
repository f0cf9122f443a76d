// One Panels picture on a full-HD view: the default settings, and the finest
// picture the settings allow (depth 1000, pieces down to 2 x 2).
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "Message.h"
#include "Panels.h"
#include "Stage.h"

namespace {

void DrawPictures(benchmark::State& st, BMessage& settings) {
  umbra::test::Stage stage(1920, 1080);
  Panels panels(&settings, 0);
  srandom(1);
  panels.StartSaver(&stage.view(), false);
  int32 frame = 0;
  for (auto _ : st) panels.Draw(&stage.view(), frame++);
}

void BM_PanelsDrawDefault(benchmark::State& st) {
  BMessage settings;
  DrawPictures(st, settings);
}
BENCHMARK(BM_PanelsDrawDefault)->Unit(benchmark::kMillisecond);

void BM_PanelsDrawFinest(benchmark::State& st) {
  BMessage settings;
  settings.AddInt32("maxDepth", 1000);
  settings.AddInt32("minWidth", 2);
  settings.AddInt32("minHeight", 2);
  DrawPictures(st, settings);
}
BENCHMARK(BM_PanelsDrawFinest)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
