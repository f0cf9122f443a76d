// Every module's Draw, as the host runs it offline: each plug-in of the
// build's module folder loaded with dlopen, default settings, seed 1, the
// virtual clock, views of 640 x 480, 1920 x 1080 and 3840 x 2160 (the live
// section of scripts/bench sets these against the live cost).
//
// A case is the Draws of the first 20 s of virtual time (at most 20000),
// from construction on; each repetition runs them afresh, so every
// repetition draws exactly the same pictures. A module of short ticks is
// timed over the same 20 s as the rest: what it draws later (a grid filling
// up) is what a live run of it pays for. Timed is the thread's CPU
// time from the start of Draw 0 to the end of the last Draw (StartSaver and
// construction are not). Pixels touched: the distinct pixels each Draw
// writes, counted over the first 2000 Draws in an untimed run of the same
// Draws in which the view is painted, before every Draw, a picture no
// drawing call can produce (every pixel a different value, alpha 0: drawn
// colours are opaque and copies move pixels to where they were not).
// Pixels changed: those whose value each of these Draws changes, on the
// picture the module draws itself (a third run), which is what a display
// has to show.
//
// With --table=FILE the medians also go to FILE as a Markdown table.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Canvas.h"
#include "Message.h"
#include "plugin/ModuleInstance.h"
#include "run/OfflineRun.h"
#include "built_modules.h"
#include "plugin/Plugin.h"
#include "median_table.h"
#include "quiet_stdout.h"
#include "thread_clock.h"

namespace {

constexpr bigtime_t kVirtualSpan = 20000000;  // 20 s
constexpr int32 kMaxDraws = 20000;
// Draws whose pixels are counted: each count looks at the whole view twice.
constexpr int32 kCountedDraws = 2000;
constexpr uint32 kSeed = 1;

struct Case {
  umbra::Plugin* module = nullptr;
  int32 width = 0, height = 0;
  int32 draws = 0;
  int64 touched = 0;  // over the counted Draws
  int32 counted = 0;
  int64 changed = 0;  // over the counted Draws, on the module's own picture
  bigtime_t virtualEnd = 0;
};

umbra::OfflineRunSetup setup_for(const Case& c) {
  umbra::OfflineRunSetup setup;
  setup.size.width = c.width;
  setup.size.height = c.height;
  setup.seed = kSeed;
  return setup;
}

// The untimed run: how many Draws the case has, and the pixels they touch.
void survey(Case& c) {
  umbra::bench::QuietStdout quiet;
  umbra::OfflineRun run(setup_for(c));
  umbra::ModuleInstance instance(*c.module, BMessage(), kSeed);
  umbra::Canvas& canvas = run.view().canvas();
  const size_t n = static_cast<size_t>(c.width) * c.height;
  bool before = true;  // more() is asked twice for each Draw
  const int32 draws = run.Run(instance.saver(), [&](int32 done) {
    umbra::pixel_t* px = canvas.WritablePixels();
    if (before && done > 0 && done <= kCountedDraws) {
      for (size_t i = 0; i < n; ++i) c.touched += px[i] != static_cast<umbra::pixel_t>(i);
      c.counted = done;
    }
    if (before) {
      before = false;
      return done < kMaxDraws && run.clock().Now() < kVirtualSpan;
    }
    before = true;
    if (done >= kMaxDraws || run.clock().Now() >= kVirtualSpan) return false;
    if (done < kCountedDraws)
      for (size_t i = 0; i < n; ++i) px[i] = static_cast<umbra::pixel_t>(i);
    return true;
  });
  c.draws = draws;
  c.virtualEnd = run.clock().Now();
  run.Stop(instance.saver());

  // The same counted Draws again on the picture they make themselves: the
  // pixels whose value each one changes (what a display has to show).
  umbra::OfflineRun again(setup_for(c));
  umbra::ModuleInstance second(*c.module, BMessage(), kSeed);
  const umbra::Canvas& shown = again.view().canvas();
  std::vector<umbra::pixel_t> last;
  before = true;
  again.Run(second.saver(), [&](int32 done) {
    const umbra::pixel_t* px = shown.pixels();
    if (before) {
      before = false;
      if (done > 0)
        for (size_t i = 0; i < n; ++i) c.changed += px[i] != last[i];
      return done < c.counted;
    }
    before = true;
    last.assign(px, px + n);
    return true;
  });
  again.Stop(second.saver());
}

void run_case(benchmark::State& state, const Case& c) {
  umbra::bench::QuietStdout quiet;
  double total = 0;
  for (auto _ : state) {
    umbra::OfflineRun run(setup_for(c));
    umbra::ModuleInstance instance(*c.module, BMessage(), kSeed);
    double start = 0;
    bool before = true;
    run.Run(instance.saver(), [&](int32 done) {
      if (before) {
        before = false;
        if (done == c.draws) total = umbra::bench::thread_seconds() - start;
        return done < c.draws;
      }
      before = true;
      if (done == 0) start = umbra::bench::thread_seconds();
      return true;
    });
    state.SetIterationTime(total);
    run.Stop(instance.saver());
  }
  state.counters["draws"] = c.draws;
  state.counters["ms_per_draw"] = 1e3 * total / c.draws;
  state.counters["ns_per_pixel"] =
      c.touched > 0 ? 1e9 * total / c.draws * c.counted / static_cast<double>(c.touched) : 0;
}

void write_table(std::FILE* out, const std::vector<std::unique_ptr<Case>>& cases,
                 const umbra::bench::MedianReporter& medians) {
  using umbra::bench::format_seconds;
  std::fprintf(out,
               "| module | view | Draws (virtual time) | per Draw | pixels touched per Draw | per pixel touched | "
               "pixels changed per Draw |\n");
  std::fprintf(out, "| --- | --- | ---: | ---: | ---: | ---: | ---: |\n");
  for (const auto& c : cases) {
    const std::string name = c->module->name() + "/" + std::to_string(c->width) + "x" + std::to_string(c->height);
    const umbra::bench::Median* m = medians.Find(name);
    if (!m || c->draws == 0) continue;
    const double perDraw = m->realSeconds / c->draws;  // manual time: the thread's CPU time
    std::fprintf(out, "| %s | %d x %d | %d (%.1f s) | %s | %lld | %s | %lld |\n", c->module->name().c_str(), c->width,
                 c->height, c->draws, static_cast<double>(c->virtualEnd) / 1e6, format_seconds(perDraw).c_str(),
                 static_cast<long long>(c->counted > 0 ? c->touched / c->counted : 0),
                 c->touched > 0 ? format_seconds(perDraw * c->counted / static_cast<double>(c->touched)).c_str()
                                : "-",
                 static_cast<long long>(c->counted > 0 ? c->changed / c->counted : 0));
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
    for (const auto& [w, h] : {std::pair{640, 480}, std::pair{1920, 1080}, std::pair{3840, 2160}}) {
      auto c = std::make_unique<Case>();
      c->module = module;
      c->width = w;
      c->height = h;
      const std::string name = module->name() + "/" + std::to_string(w) + "x" + std::to_string(h);
      Case* raw = c.get();
      cases.push_back(std::move(c));
      benchmark::RegisterBenchmark(name.c_str(),
                                   [raw](benchmark::State& st) {
                                     if (raw->draws == 0) survey(*raw);
                                     run_case(st, *raw);
                                   })
          ->UseManualTime()
          ->Iterations(1)
          ->Unit(benchmark::kMillisecond);
    }
  }

  umbra::bench::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  std::FILE* out = umbra::bench::open_table(tableFile);
  if (!out) return 1;
  if (out == stdout) std::fprintf(out, "\n");
  write_table(out, cases, reporter);
  if (out != stdout) std::fclose(out);
  // The plug-ins stay loaded to the end: their code ran the cases.
  return 0;
}
