// One Chaosgame frame on a full-HD view, and the point-by-point path of
// XDrawPoints against plain stores of the same pixels.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "Canvas.h"
#include "Chaosgame.h"
#include "Message.h"
#include "Stage.h"

namespace {

void BM_ChaosgameDraw(benchmark::State& st) {
  umbra::test::Stage stage(1920, 1080);
  BMessage settings;
  if (st.range(0) > 0) settings.AddInt32("count", static_cast<int32>(st.range(0)));
  Chaosgame game(&settings, 0);
  srandom(1);
  game.StartSaver(&stage.view(), false);
  game.Draw(&stage.view(), 0);
  const int64 points = st.range(0) > 0 ? st.range(0) : 2000;
  for (auto _ : st) game.Draw(&stage.view(), 1);  // frame 1 never restarts
  st.counters["ns/point"] = benchmark::Counter(static_cast<double>(points) * 1e-9,
                                               benchmark::Counter::kIsIterationInvariantRate |
                                                   benchmark::Counter::kInvert);
}
// 0 stands for the default "count" (2000).
BENCHMARK(BM_ChaosgameDraw)->Arg(0)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The points to draw: range(1) 0 scatters them evenly over the view (the
// worst case for the caches), 1 takes them from a three-corner chaos game,
// the figure the module really draws.
std::vector<BPoint> TestPoints(const benchmark::State& st) {
  std::vector<BPoint> points(static_cast<size_t>(st.range(0)));
  srandom(2);
  if (st.range(1) == 0) {
    for (BPoint& p : points) p = BPoint(random() % 1919, random() % 1079);
    return points;
  }
  const int32 cx[3] = {100, 1800, 960}, cy[3] = {1000, 1000, 40};
  int32 x = 0, y = 0;
  for (BPoint& p : points) {
    const long j = random() % 3;
    x = (cx[j] + x) / 2;
    y = (cy[j] + y) / 2;
    p = BPoint(x, y);
  }
  return points;
}

// More than 255 points: one StrokeLine per point.
void BM_XDrawPointsOneByOne(benchmark::State& st) {
  umbra::test::Stage stage(1920, 1080);
  BMessage settings;
  Chaosgame game(&settings, 0);
  std::vector<BPoint> points = TestPoints(st);
  stage->SetHighColor(rgb_color{10, 200, 30, 255});
  for (auto _ : st) game.XDrawPoints(&stage.view(), points.data(), static_cast<uint32>(points.size()));
  st.counters["ns/point"] = benchmark::Counter(static_cast<double>(points.size()) * 1e-9,
                                               benchmark::Counter::kIsIterationInvariantRate |
                                                   benchmark::Counter::kInvert);
}
BENCHMARK(BM_XDrawPointsOneByOne)->ArgsProduct({{2000, 100000}, {0, 1}})->Unit(benchmark::kMicrosecond);

// The peer: the same pixels stored straight into the raster.
void BM_PlainPixelStores(benchmark::State& st) {
  umbra::test::Stage stage(1920, 1080);
  std::vector<BPoint> points = TestPoints(st);
  umbra::Canvas& canvas = stage.canvas();
  const umbra::pixel_t color = umbra::pack_opaque(rgb_color{10, 200, 30, 255});
  for (auto _ : st) {
    for (const BPoint& p : points) {
      const int32 x = static_cast<int32>(p.x + 0.5f);
      const int32 y = static_cast<int32>(p.y + 0.5f);
      if (x >= 0 && y >= 0 && x < canvas.width() && y < canvas.height()) canvas.WritableRow(y)[x] = color;
    }
    benchmark::ClobberMemory();
  }
  st.counters["ns/point"] = benchmark::Counter(static_cast<double>(points.size()) * 1e-9,
                                               benchmark::Counter::kIsIterationInvariantRate |
                                                   benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlainPixelStores)->ArgsProduct({{2000, 100000}, {0, 1}})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
