#include <cmath>
#include <memory>
#include <optional>

#include "commands/Commands.h"
#include "output/FrameSink.h"
#include "plugin/ModuleInstance.h"
#include "plugin/ModuleLookup.h"
#include "run/OfflineRun.h"
#include "plugin/Plugin.h"
#include "output/PngFile.h"
#include "base/Progress.h"
#include "commands/RunRecord.h"

namespace umbra {

namespace {

// Frame i is the canvas as it is at i / fps seconds of virtual time.
bigtime_t sample_time(int64 index, double fps) {
  return static_cast<bigtime_t>(std::llround(static_cast<double>(index) * 1e6 / fps));
}

}  // namespace

int render_command(const RenderOptions& options) {
  const ModuleFile file = find_module(options.module);
  const std::unique_ptr<Plugin> plugin = Plugin::Load(file.file, file.name);
  const BMessage defaults = default_record(*plugin);
  BMessage record = build_run_record(*plugin, RecordBase::kStored, defaults, options.sets);
  std::optional<Canvas> screen;
  if (options.screen) screen.emplace(read_png(*options.screen));
  const int64 count = options.frames;
  const std::unique_ptr<FrameSink> sink = make_frame_sink(options.out, options.size, count, options.fps);

  OfflineRunSetup setup;
  setup.size = options.size;
  setup.preview = options.preview;
  setup.screen = screen ? &*screen : nullptr;
  setup.inputs = options.inputs;
  setup.seed = options.seed;
  OfflineRun run(setup);

  Progress progress("render " + plugin->name(), count);
  int64 next = 0;
  // Drawing takes no time, so the canvas as it stands holds for every sample
  // time up to where the clock moves now; samples inside a long Draw (its
  // snoozes) are taken as they pass.
  run.clock().SetObserver([&](bigtime_t, bigtime_t to) {
    while (next < count && sample_time(next, options.fps) < to) {
      sink->Add(run.view().canvas(), next, sample_time(next, options.fps));
      ++next;
      progress.Update(next);
    }
  });
  {
    ModuleInstance instance(*plugin, std::move(record), options.seed);
    run.Run(instance.saver(), [&](int32) { return next < count; });
    run.Stop(instance.saver());
    // What the module saves is what a settings store would keep.
    const BMessage saved = instance.Save();
    (void)saved;
  }
  run.clock().SetObserver(nullptr);
  sink->Finish(sample_time(count, options.fps));
  return 0;
}

}  // namespace umbra
