// What a live run does with each picture besides drawing it, without the
// display: every module of the build's module folder, default settings,
// seed 1, on the virtual clock at 1920 x 1080 and 3840 x 2160; after the
// Draws of each 1/60 s of virtual time, the picture is presented as a
// monitor's window presents it into its shared memory: the changed boxes
// (at most 256), the marked runs of each band of rows of a box packed into
// a picture of the display's size, and the marks cleared.
//
// Timed is the thread's CPU time of that presentation alone, over the first
// 10 s of virtual time; reported per picture and as a share of one core at
// 60 pictures a second (what the live table sets beside the module's own
// Draw work). The rest of the run's CPU time is the module's Draws among
// the presentations, as they are on screen.
//
// Beside them: a whole 3840 x 2160 picture packed for a display in each way
// PixelFormat has (the canvas's own order, red and blue swapped, channels
// moved, a 16-bit display), what one wake-up of a sleeping thread costs
// this machine in CPU time, and what a display server's put of a picture
// costs a pixel, which the lines under the table give too (the live table
// counts a wake-up a shown picture and the put of its pixels sent).
//
// With --table=FILE the medians also go to FILE as a Markdown table.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Canvas.h"
#include "Message.h"
#include "live/PixelFormat.h"
#include "plugin/ModuleInstance.h"
#include "built_modules.h"
#include "plugin/Plugin.h"
#include "run/OfflineRun.h"
#include "median_table.h"
#include "quiet_stdout.h"
#include "thread_clock.h"

namespace {

constexpr bigtime_t kVirtualSpan = 10000000;  // 10 s
constexpr bigtime_t kPictureInterval = 1000000 / 60;
constexpr uint32 kSeed = 1;
// As the monitors' windows send them.
constexpr size_t kMaxBoxes = 256;
constexpr int64 kBandBytes = 1 << 20;

// The monitor window's side of a picture: its shared picture, the format of
// a 24-bit TrueColor visual, and the lists it reuses.
class Presenter {
 public:
  Presenter(int32 w, int32 h)
      : fWidth(w), fHeight(h), fShared(static_cast<size_t>(w) * h), fFormat(0xff0000, 0xff00, 0xff) {}

  void Present(umbra::Canvas& picture) {
    const int32 bandRows = std::clamp<int32>(static_cast<int32>(kBandBytes / (int64{fWidth} * 4)), 1, fHeight);
    picture.ChangedBoxes(&fBoxes, kMaxBoxes);
    for (const umbra::PixelBox& b : fBoxes) {
      fPixelsSent += int64{b.width} * b.height;
      for (int32 top = b.top; top < b.top + b.height; top += bandRows) {
        const int32 rows = std::min(bandRows, b.top + b.height - top);
        picture.ChangedRows(umbra::PixelBox{b.left, top, b.width, rows}, &fRuns);
        fFormat.PackRuns(picture, fRuns, reinterpret_cast<uint8_t*>(fShared.data()),
                         static_cast<size_t>(fWidth) * sizeof(uint32_t));
        for (const umbra::PixelBox& r : fRuns) fPixelsPacked += r.width;
      }
    }
    fBoxCount += static_cast<int64>(fBoxes.size());
    picture.ClearChanges();
  }

  int64 boxes() const { return fBoxCount; }
  int64 packed() const { return fPixelsPacked; }
  int64 sent() const { return fPixelsSent; }

 private:
  int32 fWidth, fHeight;
  std::vector<uint32_t> fShared;
  umbra::PixelFormat fFormat;
  std::vector<umbra::PixelBox> fBoxes, fRuns;
  int64 fBoxCount = 0, fPixelsPacked = 0, fPixelsSent = 0;
};

struct Case {
  umbra::Plugin* module = nullptr;
  int32 width = 0, height = 0;
};

void run_case(benchmark::State& state, const Case& c) {
  umbra::bench::QuietStdout quiet;
  for (auto _ : state) {
    umbra::OfflineRunSetup setup;
    setup.size.width = c.width;
    setup.size.height = c.height;
    setup.seed = kSeed;
    umbra::OfflineRun run(setup);
    umbra::ModuleInstance instance(*c.module, BMessage(), kSeed);
    Presenter presenter(c.width, c.height);
    umbra::Canvas& canvas = run.view().canvas();
    double spent = 0;
    int64 pictures = 0;
    bigtime_t nextPicture = 0;
    bool before = true;  // more() is asked twice for each Draw
    const double runStart = umbra::bench::thread_seconds();
    run.Run(instance.saver(), [&](int32) {
      if (before) {
        before = false;
        return run.clock().Now() < kVirtualSpan;
      }
      before = true;
      // The Draws due by a picture's time are drawn before it goes out.
      if (run.clock().Now() >= nextPicture) {
        const double start = umbra::bench::thread_seconds();
        presenter.Present(canvas);
        spent += umbra::bench::thread_seconds() - start;
        ++pictures;
        nextPicture += kPictureInterval * ((run.clock().Now() - nextPicture) / kPictureInterval + 1);
      }
      return true;
    });
    const double all = umbra::bench::thread_seconds() - runStart;
    run.Stop(instance.saver());
    state.SetIterationTime(spent);
    // The rest of the run's time: the module's start and Draws, beside
    // the presentations as on screen.
    state.counters["draws_core_%"] = 100 * (all - spent) / (static_cast<double>(kVirtualSpan) / 1e6);
    const double perPicture = pictures > 0 ? spent / static_cast<double>(pictures) : 0;
    state.counters["pictures"] = static_cast<double>(pictures);
    state.counters["us_per_picture"] = 1e6 * perPicture;
    state.counters["core_%"] = 100 * spent / (static_cast<double>(kVirtualSpan) / 1e6);
    state.counters["boxes_per_picture"] = pictures > 0 ? static_cast<double>(presenter.boxes()) / pictures : 0;
    state.counters["px_packed_per_picture"] = pictures > 0 ? static_cast<double>(presenter.packed()) / pictures : 0;
    state.counters["px_sent_per_picture"] = pictures > 0 ? static_cast<double>(presenter.sent()) / pictures : 0;
  }
}

// Finding what changed alone, at 3840 x 2160: the boxes of a view where
// `range(0)` single pixels were written since the marks were last cleared
// (scattered as Chaosgame's or a worm's), and the clearing.
void BM_FindChanges(benchmark::State& state) {
  constexpr int32 kWidth = 3840, kHeight = 2160;
  umbra::Canvas canvas(kWidth, kHeight);
  std::vector<BPoint> points;
  uint32 seed = kSeed;
  for (int64 i = 0; i < state.range(0); ++i) {
    seed = seed * 1664525u + 1013904223u;
    const float x = static_cast<float>(seed >> 8 & 0xfff) * kWidth / 4096.0f;
    seed = seed * 1664525u + 1013904223u;
    const float y = static_cast<float>(seed >> 8 & 0xfff) * kHeight / 4096.0f;
    points.push_back(BPoint(x, y));
  }
  std::vector<umbra::PixelBox> boxes;
  canvas.ClearChanges();
  for (auto _ : state) {
    for (const BPoint& p : points) canvas.StrokeLine(p, p, 0xffffffffu);
    canvas.ChangedBoxes(&boxes, kMaxBoxes);
    canvas.ClearChanges();
    benchmark::DoNotOptimize(boxes.data());
  }
}
BENCHMARK(BM_FindChanges)->Arg(0)->Arg(100)->Arg(2000)->Unit(benchmark::kMicrosecond);

// A whole 3840 x 2160 picture packed into a display's memory, row by row.
void BM_PackPicture(benchmark::State& state, umbra::PixelFormat format) {
  constexpr int32 kWidth = 3840, kHeight = 2160;
  umbra::Canvas picture(kWidth, kHeight);
  for (int32 y = 0; y < kHeight; ++y) {
    umbra::pixel_t* row = picture.WritableRow(y);
    for (int32 x = 0; x < kWidth; ++x)
      row[x] = umbra::pack_opaque(
          rgb_color{static_cast<uint8>(x), static_cast<uint8>(y), static_cast<uint8>(x ^ y), 255});
  }
  std::vector<uint32_t> display(static_cast<size_t>(kWidth) * kHeight);
  for (auto _ : state) {
    for (int32 y = 0; y < kHeight; ++y)
      format.PackRow(picture.row(y), display.data() + static_cast<size_t>(y) * kWidth, kWidth);
    benchmark::DoNotOptimize(display.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK_CAPTURE(BM_PackPicture, canvas_order, umbra::PixelFormat(0xff0000, 0xff00, 0xff))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PackPicture, red_blue_swapped, umbra::PixelFormat(0xff, 0xff00, 0xff0000))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PackPicture, channels_moved, umbra::PixelFormat(0xff000000ul, 0xff0000, 0xff00))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PackPicture, rgb565, umbra::PixelFormat(0xf800, 0x07e0, 0x001f))
    ->Unit(benchmark::kMillisecond);

// The CPU time one wake-up costs: a thread that only sleeps `us` at a time,
// its own clock (user and system) over the sleeps.
double wake_up_seconds(long us, int count) {
  const double start = umbra::bench::thread_seconds();
  const timespec pause{0, us * 1000};
  for (int i = 0; i < count; ++i) nanosleep(&pause, nullptr);
  return (umbra::bench::thread_seconds() - start) / count;
}

// What the display server spends putting a picture's boxes into its
// screen, a pixel: a whole 3840 x 2160 picture copied row by row from one
// picture to another, neither in the cache (as the server copies a shared
// image into its frame buffer), its own clock; the best of `count`.
double put_seconds_per_pixel(int count) {
  constexpr int32 kWidth = 3840, kHeight = 2160;
  constexpr size_t kPixels = static_cast<size_t>(kWidth) * kHeight;
  // One block for both, the second a few cache lines past a page boundary
  // of the first: rows a whole number of pages apart would slow every
  // load that follows a store (4 KiB aliasing), which a server's two
  // separately allocated pictures need not suffer.
  constexpr size_t kGap = 4096 / sizeof(uint32_t) + 48;
  std::vector<uint32_t> memory(2 * kPixels + kGap, 0x204060u);
  const uint32_t* from = memory.data();
  uint32_t* to = memory.data() + kPixels + kGap;
  double best = 1;
  for (int i = 0; i < count; ++i) {
    const double start = umbra::bench::thread_seconds();
    for (int32 y = 0; y < kHeight; ++y)
      std::memcpy(to + static_cast<size_t>(y) * kWidth, from + static_cast<size_t>(y) * kWidth,
                  kWidth * sizeof(uint32_t));
    benchmark::DoNotOptimize(to);
    benchmark::ClobberMemory();
    best = std::min(best, umbra::bench::thread_seconds() - start);
  }
  return best / static_cast<double>(kPixels);
}

void BM_ServerPut(benchmark::State& state) {
  for (auto _ : state) state.SetIterationTime(put_seconds_per_pixel(1) * 3840 * 2160);
}
BENCHMARK(BM_ServerPut)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_WakeUp(benchmark::State& state) {
  for (auto _ : state) state.SetIterationTime(wake_up_seconds(state.range(0), 1));
}
BENCHMARK(BM_WakeUp)->Arg(1000)->Arg(16000)->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);

void write_table(std::FILE* out, const std::vector<std::unique_ptr<Case>>& cases,
                 const umbra::bench::MedianReporter& medians) {
  using umbra::bench::format_seconds;
  std::fprintf(out,
               "| module | view | pictures in 10 s | per picture | presenting: share of a core | boxes per picture | "
               "pixels packed per picture | pixels sent per picture | its Draws: share of a core |\n");
  std::fprintf(out, "| --- | --- | ---: | ---: | ---: | ---: | ---: | ---: | ---: |\n");
  for (const auto& c : cases) {
    const std::string name = c->module->name() + "/" + std::to_string(c->width) + "x" + std::to_string(c->height);
    const umbra::bench::Median* m = medians.Find(name);
    if (!m) continue;
    const auto counter = [&](const char* key) {
      const auto it = m->counters.find(key);
      return it == m->counters.end() ? 0.0 : static_cast<double>(it->second);
    };
    std::fprintf(out, "| %s | %d x %d | %.0f | %s | %.2f %% | %.1f | %.0f | %.0f | %.2f %% |\n",
                 c->module->name().c_str(), c->width, c->height, counter("pictures"),
                 format_seconds(counter("us_per_picture") * 1e-6).c_str(), counter("core_%"),
                 counter("boxes_per_picture"), counter("px_packed_per_picture"), counter("px_sent_per_picture"),
                 counter("draws_core_%"));
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string tableFile = umbra::bench::take_table_argument(&argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  // Kept for as long as the benchmarks run.
  const std::vector<std::unique_ptr<umbra::Plugin>> modules = umbra::bench::load_built_modules();
  std::vector<std::unique_ptr<Case>> cases;
  for (const auto& plugin : modules) {
    umbra::Plugin* module = plugin.get();
    for (const auto& [w, h] : {std::pair{1920, 1080}, std::pair{3840, 2160}}) {
      auto c = std::make_unique<Case>();
      c->module = module;
      c->width = w;
      c->height = h;
      const std::string name = module->name() + "/" + std::to_string(w) + "x" + std::to_string(h);
      Case* raw = c.get();
      cases.push_back(std::move(c));
      benchmark::RegisterBenchmark(name.c_str(), [raw](benchmark::State& st) { run_case(st, *raw); })
          ->UseManualTime()
          ->Iterations(1)
          ->Unit(benchmark::kMicrosecond);
    }
  }
  umbra::bench::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  std::FILE* out = umbra::bench::open_table(tableFile);
  if (!out) return 1;
  if (out == stdout) std::fprintf(out, "\n");
  write_table(out, cases, reporter);
  // What a shown picture costs beyond its copy, at the least: the wake-up.
  std::fprintf(out, "\nOne wake-up of a sleeping thread: %.1f us of CPU (1 ms sleeps), %.1f us (16 ms sleeps).\n",
               1e6 * wake_up_seconds(1000, 300), 1e6 * wake_up_seconds(16000, 60));
  // And what the server's copy of the boxes sent costs beside it.
  std::fprintf(out, "The server's put of a picture's boxes: %.3f ns a pixel (a whole 3840 x 2160 picture copied).\n",
               1e9 * put_seconds_per_pixel(15));
  if (out != stdout) std::fclose(out);
  // The plug-ins stay loaded to the end: their code ran the cases.
  return 0;
}
