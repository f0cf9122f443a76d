// One Peaks Draw (one facet, filled and outlined) on a full-HD view with the
// default settings.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>

#include "Message.h"
#include "Peaks.h"
#include "Stage.h"

struct PeaksProbe {
  static int32& stage(Peaks& p) { return p.stage; }
  static int32& facetX(Peaks& p) { return p.facetX; }
  static int32& facetY(Peaks& p) { return p.facetY; }
  // The area of facet (i, j) on screen, in pixels.
  static double FacetArea(Peaks& p, int32 i, int32 j) {
    const BPoint c[4] = {p.project(i, j, p.heights[i][j]), p.project(i + 1, j, p.heights[i + 1][j]),
                         p.project(i + 1, j + 1, p.heights[i + 1][j + 1]),
                         p.project(i, j + 1, p.heights[i][j + 1])};
    double twice = 0;
    for (int32 k = 0; k < 4; ++k) twice += c[k].x * c[(k + 1) % 4].y - c[(k + 1) % 4].x * c[k].y;
    return std::fabs(twice) / 2;
  }
};

namespace {

void BM_PeaksDraw(benchmark::State& st) {
  umbra::test::Stage stage(1920, 1080);
  BMessage settings;
  Peaks peaks(&settings, 0);
  srandom(1);
  peaks.StartSaver(&stage.view(), false);
  double area = 0;
  for (int32 j = 0; j < 49; ++j)
    for (int32 i = 0; i < 49; ++i) area += PeaksProbe::FacetArea(peaks, i, j);
  const double meanArea = area / 2401;

  int32 frame = 0;
  for (auto _ : st) {
    peaks.Draw(&stage.view(), frame++);
    // Stay on this landscape: only facets are timed, not the pause.
    if (PeaksProbe::stage(peaks) != 0) {
      PeaksProbe::stage(peaks) = 0;
      PeaksProbe::facetX(peaks) = 0;
      PeaksProbe::facetY(peaks) = 0;
    }
  }
  st.counters["ns/pixel"] = benchmark::Counter(
      meanArea * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  st.counters["pixels/facet"] = meanArea;
}
BENCHMARK(BM_PeaksDraw)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
