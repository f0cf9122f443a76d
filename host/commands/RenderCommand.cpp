#include <memory>
#include <optional>

#include "base/Progress.h"
#include "base/TerminationSignals.h"
#include "commands/Commands.h"
#include "commands/RunRecord.h"
#include "output/FrameSink.h"
#include "output/PngFile.h"
#include "plugin/ModuleInstance.h"
#include "plugin/ModuleLookup.h"
#include "plugin/Plugin.h"
#include "run/OfflineRun.h"
#include "run/Recording.h"

namespace umbra {

int render_command(const RenderOptions& options) {
  // From before the first temporary file on, a signal ends the render
  // between two frames, and the output leaves nothing behind.
  TerminationSignals signals;
  const ModuleFile file = find_module(options.module);
  const std::unique_ptr<Plugin> plugin = Plugin::Load(file.file, file.name);
  const BMessage defaults = default_record(*plugin);
  BMessage record = build_run_record(*plugin, RecordBase::kStored, defaults, options.sets);
  std::optional<Canvas> screen;
  if (options.screen) screen.emplace(read_png(*options.screen));
  FrameOutputSetup output;
  output.size = options.size;
  output.frames = options.frames;
  output.fps = options.fps;
  output.force = options.force;
  const std::unique_ptr<FrameSink> sink = make_frame_sink(options.out, output);

  OfflineRunSetup setup;
  setup.size = options.size;
  setup.preview = options.preview;
  setup.screen = screen ? &*screen : nullptr;
  setup.inputs = options.inputs;
  setup.seed = options.seed;
  OfflineRun run(setup);

  Progress progress("render " + plugin->name(), options.frames);
  RecordingPlan plan;
  plan.frames = options.frames;
  plan.fps = options.fps;
  plan.stop = &TerminationSignals::Requested;
  plan.progress = [&](int64 done) { progress.Update(done); };
  {
    ModuleInstance instance(*plugin, std::move(record), options.seed);
    record_frames(run, instance.saver(), plan, *sink);
  }
  TerminationSignals::ThrowIfRequested();
  sink->Finish(frame_time(options.frames, options.fps));
  return 0;
}

}  // namespace umbra
