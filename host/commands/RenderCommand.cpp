#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "base/HostError.h"
#include "commands/Command.h"
#include "commands/OfflineOptions.h"
#include "output/FrameSink.h"
#include "plugin/ModuleInstance.h"
#include "plugin/ModuleLookup.h"
#include "run/OfflineRun.h"
#include "plugin/Plugin.h"
#include "base/Progress.h"
#include "commands/RunRecord.h"

namespace umbra {

namespace {

// Frame i is the canvas as it is at i / fps seconds of virtual time.
bigtime_t sample_time(int64 index, double fps) {
  return static_cast<bigtime_t>(std::llround(static_cast<double>(index) * 1e6 / fps));
}

struct RenderOptions : OfflineOptions {
  std::filesystem::path out;
  int64 frames = 0;  // output frames
  double fps = 30;
};

// Frames sampled on the virtual clock into a file or folder.
int render_command(const RenderOptions& options) {
  LoadedModule module = load_module(options.module, RecordBase::kStored, options.sets);
  const OfflineScene scene(options);
  const int64 count = options.frames;
  const std::unique_ptr<FrameSink> sink = make_frame_sink(options.out, options.size, count, options.fps);

  OfflineRun run(scene.setup());

  Progress progress("render " + module.plugin->name(), count);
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
    ModuleInstance instance(*module.plugin, std::move(module.record), options.seed);
    run.Run(instance.saver(), [&](int32) { return next < count; });
    run.Stop(instance.saver());
    // SaveState ends every run of a module, though a render keeps no record.
    instance.Save();
  }
  run.clock().SetObserver(nullptr);
  sink->Finish(sample_time(count, options.fps));
  return 0;
}

// A render without --seconds or --frames.
constexpr double kDefaultSeconds = 5.0;
// Bounds that keep virtual time and frame numbers far from overflowing, and
// a render's length within what a person would wait for.
constexpr double kMaxSeconds = 1e6;
constexpr int64 kMaxFrames = 10000000;
constexpr double kMinFps = 0.01;
constexpr double kMaxFps = 1000;

class RenderCommand final : public Command {
 public:
  void Options(OptionList& options) override {
    fOffline.Declare(options, &fOptions);
    options.Text("-o,--output", &fOut,
                 "OUT: file.png (last frame), file.webp (animation), file.mp4 (H.264 video; odd sides padded to "
                 "even), file.webm (VP9 video) or a folder of PNG frames",
                 true);
    options.Number("--seconds", &fSeconds, "length in seconds of virtual time (default 5)");
    options.Number("--frames", &fFrames, "number of frames instead (default: seconds x fps, rounded up)");
    options.Exclusive("--seconds", "--frames");
    options.Number("--fps", &fOptions.fps, "frames per second (default 30)");
  }

  int Run() override {
    fOffline.Finish(&fOptions);
    const double fps = fOptions.fps;
    if (!std::isfinite(fps) || fps < kMinFps || fps > kMaxFps)
      throw usage_error("bad --fps: expected 0.01 to 1000 frames per second");
    if (fFrames) {
      if (*fFrames < 1 || *fFrames > kMaxFrames)
        throw usage_error("bad --frames: expected 1 to " + std::to_string(kMaxFrames));
      // The same bound on virtual time as --seconds.
      if (static_cast<double>(*fFrames) / fps > kMaxSeconds)
        throw usage_error("bad --frames: at this --fps they last more than 1000000 seconds");
      fOptions.frames = *fFrames;
    } else {
      const double s = fSeconds.value_or(kDefaultSeconds);
      if (!std::isfinite(s) || s <= 0 || s > kMaxSeconds)
        throw usage_error("bad --seconds: expected more than 0 and at most 1000000");
      const double n = std::ceil(s * fps - 1e-9);
      if (n > static_cast<double>(kMaxFrames)) throw usage_error("too many frames: at most " + std::to_string(kMaxFrames));
      fOptions.frames = std::max<int64>(1, static_cast<int64>(n));
    }
    fOptions.out = fOut;
    return render_command(fOptions);
  }

 private:
  OfflineArguments fOffline;
  RenderOptions fOptions;
  std::string fOut;
  std::optional<double> fSeconds;
  std::optional<int64> fFrames;
};

}  // namespace

extern const CommandSpec kRenderCommand{
    "render", "draw a module on the virtual clock into pictures",
    "umbra render MODULE -o OUT [--size WxH] [--seconds S | --frames N] [--fps F] [--seed S]\n"
    "                   [--preview] [--set KEY=VALUE]... [--screen FILE] [--input-at S]...",
    false, make_command<RenderCommand>};

}  // namespace umbra
