// Melt on a full-HD view: whole frames, and the block move it is made of
// against the plain memory move of the same rows.
//
// Blocks start at a uniform column and row and span a uniform part of what
// is left, so on average a quarter of the view's width and height: about
// 480 x 270 on 1920 x 1080, with the largest near the whole view.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "Canvas.h"
#include "Melt.h"
#include "Message.h"
#include "Stage.h"
#include "View.h"

namespace {

constexpr int32 kWidth = 1920;
constexpr int32 kHeight = 1080;

void BM_MeltDraw(benchmark::State& state) {
  umbra::test::Stage stage(kWidth, kHeight);
  BMessage settings;
  settings.AddInt32("mode", static_cast<int32>(state.range(0)));
  Melt melt(&settings, 0);
  melt.StartSaver(&stage.view(), false);
  srandom(1);
  int32 frame = 0;
  for (auto _ : state) {
    melt.Draw(&stage.view(), frame++);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * Melt::kStepsPerFrame);
}
BENCHMARK(BM_MeltDraw)->Arg(4)->Arg(0)->Arg(9)->Unit(benchmark::kMicrosecond);

// One block w x h moved one pixel down (rows last to first) or left.
void BM_CopyBits(benchmark::State& state) {
  const int32 w = static_cast<int32>(state.range(0));
  const int32 h = static_cast<int32>(state.range(1));
  const bool down = state.range(2) != 0;
  umbra::test::Stage stage(kWidth, kHeight);
  BView& view = stage.view();
  const BRect source(1, 0, w, h - 1);
  const BRect dest = down ? BRect(1, 1, w, h) : BRect(0, 0, w - 1, h - 1);
  for (auto _ : state) {
    view.CopyBits(source, dest);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * int64(w) * h * 4);
}

// The same rows with memmove, in an order that is safe for the overlap.
void BM_Memmove(benchmark::State& state) {
  const int32 w = static_cast<int32>(state.range(0));
  const int32 h = static_cast<int32>(state.range(1));
  const bool down = state.range(2) != 0;
  std::vector<uint32> pixels(static_cast<size_t>(kWidth) * kHeight, 0x11223344u);
  const size_t stride = kWidth;
  const size_t bytes = static_cast<size_t>(w) * 4;
  for (auto _ : state) {
    uint32* base = pixels.data();
    if (down) {
      for (int32 y = h - 1; y >= 0; --y)
        std::memmove(base + (y + 1) * stride + 1, base + y * stride + 1, bytes);
    } else {
      for (int32 y = 0; y < h; ++y) std::memmove(base + y * stride, base + y * stride + 1, bytes);
    }
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * int64(w) * h * 4);
}

void BlockSizes(benchmark::internal::Benchmark* b) {
  for (int down : {1, 0}) {
    b->Args({16, 16, down});
    b->Args({120, 68, down});
    b->Args({480, 270, down});
    b->Args({960, 540, down});
    b->Args({1918, 1078, down});
  }
  b->ArgNames({"w", "h", "down"});
}
BENCHMARK(BM_CopyBits)->Apply(BlockSizes);
BENCHMARK(BM_Memmove)->Apply(BlockSizes);

}  // namespace

BENCHMARK_MAIN();
