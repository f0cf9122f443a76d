/*
 * Renders a module on the virtual clock into an image, a video or a folder of frames. The parse
 * fills fOptions directly or through holders such as fSeconds and fFrames, which Run checks and
 * reduces to one frame count. render_command then loads the module, builds the scene and the sink,
 * and lets record_frames drive the saver and feed the sink. Finish comes last, and is skipped when
 * a signal has asked for a stop.
 */
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "base/HostError.h"
#include "base/NoClobber.h"
#include "base/Progress.h"
#include "base/TerminationSignals.h"
#include "commands/Command.h"
#include "commands/OfflineOptions.h"
#include "commands/RunRecord.h"
#include "output/FrameSink.h"
#include "plugin/ModuleInstance.h"
#include "plugin/Plugin.h"
#include "run/OfflineRun.h"
#include "run/Recording.h"

namespace umbra {

namespace {

// Derives from OfflineOptions so that one object serves both the shared declarations in
// OfflineArguments and the OfflineScene constructor.
struct RenderOptions : OfflineOptions {
  std::filesystem::path out;
  int64 frames = 0;  // output frames
  double fps = 30;
  // Write a frame folder among files that are not frames of ours.
  bool force = false;
  bool noClobber = false;
  std::string format;  // empty: from the name
};

// Frames sampled on the virtual clock into a file or folder.
int render_command(const RenderOptions& options) {
  if (options.noClobber) refuse_existing_output(options.out);
  // From before the first temporary file on, a signal ends the render
  // between two frames, and the output leaves nothing behind.
  TerminationSignals signals;
  // The --set values are applied on top of the stored record. A bad module or value fails here,
  // before the sink is made.
  LoadedModule module = load_module(options.module, RecordBase::kStored, options.sets);
  // Owns the picture that the setup points to, so it is declared before run and outlives it.
  const OfflineScene scene(options);
  FrameOutputSetup output;
  output.size = options.size;
  output.frames = options.frames;
  output.fps = options.fps;
  output.force = options.force;
  const std::unique_ptr<FrameSink> sink = make_frame_sink(options.out, output, options.format);

  OfflineRun run(scene.setup());
  Progress progress("render " + module.plugin->name(), options.frames);
  RecordingPlan plan;
  plan.frames = options.frames;
  plan.fps = options.fps;
  // Polled as a plain question, so that a stop is a normal return from record_frames and not an
  // exception thrown from inside it.
  plan.stop = &TerminationSignals::Requested;
  plan.progress = [&](int64 done) { progress.Update(done); };
  {
    // The block ends the module's instance before the output is finished.
    ModuleInstance instance(*module.plugin, std::move(module.record), options.seed);
    record_frames(run, instance.saver(), plan, *sink);
  }
  // After a stop the recording may be short. Throwing here keeps Finish from completing it as if
  // it were whole.
  TerminationSignals::ThrowIfRequested();
  // The end time follows from the frame count and not from --seconds: 150 frames at 30 fps last 5
  // seconds.
  sink->Finish(frame_time(options.frames, options.fps));
  return 0;
}

// A render without --seconds or --frames.
constexpr double kDefaultSeconds = 5.0;
// Bounds that keep virtual time and frame numbers far from overflowing, and
// a render's length within what a person would wait for.
constexpr double kMaxSeconds = 1e6;
constexpr int64 kMaxFrames = 10000000;
// Above zero, which also keeps the division by fps in Run valid.
constexpr double kMinFps = 0.01;
constexpr double kMaxFps = 1000;

class RenderCommand final : public Command {
 public:
  void Options(OptionList& options) override {
    fOffline.Declare(options, &fOptions);
    options.Text("-o,--output", &fOut,
                 "OUT: file.png (last frame), file.webp (animation), file.mp4 (H.264 video; odd sides padded to "
                 "even), file.webm (VP9 video), a folder of PNG frames, or - for standard output (a PNG of the last "
                 "frame unless --format says otherwise)",
                 true);
    options.Number("--seconds", &fSeconds, "length in seconds of virtual time (default 5)");
    options.Number("--frames", &fFrames, "number of frames instead (default: seconds x fps, rounded up)");
    options.Exclusive("--seconds", "--frames");
    options.Number("--fps", &fOptions.fps, "frames per second (default 30)");
    options.Flag("--force", &fOptions.force,
                 "write a folder of frames into a folder that holds other files: the frames of an earlier "
                 "render are replaced, the other files are kept (default: refuse)");
    options.Flag("-n,--no-clobber", &fOptions.noClobber,
                 "keep an output that is already there (a file, or a folder that is not empty) and end with "
                 "status 1 before any work (default: overwrite)");
    options.Text("--format", &fOptions.format,
                 "png, webp, mp4 or webm: what to write, whatever the name says; standard output takes png or "
                 "webp (default: from the name; png for -)");
  }

  // Checks the values in an order that matters: fps first, because both the --frames and the
  // --seconds branch calculate with it.
  int Run() override {
    fOffline.Finish(&fOptions);
    const double fps = fOptions.fps;
    if (!std::isfinite(fps) || fps < kMinFps || fps > kMaxFps)
      throw usage_error("bad --fps: expected 0.01 to 1000 frames per second");
    // The count alone is not enough: 20000 frames are within kMaxFrames, but at 0.01 fps they
    // would last 2000000 seconds and are refused.
    if (fFrames) {
      if (*fFrames < 1 || *fFrames > kMaxFrames)
        throw usage_error("bad --frames: expected 1 to " + std::to_string(kMaxFrames));
      // The same bound on virtual time as --seconds.
      if (static_cast<double>(*fFrames) / fps > kMaxSeconds)
        throw usage_error("bad --frames: at this --fps they last more than 1000000 seconds");
      fOptions.frames = *fFrames;
    } else {
      // The parser does not let --seconds and --frames be given together, so no length given by
      // the user is ignored here.
      const double s = fSeconds.value_or(kDefaultSeconds);
      if (!std::isfinite(s) || s <= 0 || s > kMaxSeconds)
        throw usage_error("bad --seconds: expected more than 0 and at most 1000000");
      // Compared as a double, before the conversion to a whole count. 1000000 seconds pass the
      // test above, but at 30 fps they make 30 million frames and are refused.
      if (s * fps > static_cast<double>(kMaxFrames))
        throw usage_error("too many frames: at most " + std::to_string(kMaxFrames));
      // Rounded up, as the help text of --frames says: 0.11 seconds at 30 fps is 3.3 and gives 4
      // frames.
      fOptions.frames = frame_count(s, fps);
    }
    fOptions.out = fOut;
    return render_command(fOptions);
  }

 private:
  OfflineArguments fOffline;
  RenderOptions fOptions;
  std::string fOut;
  // Left empty when not given, which lets Run tell a missing option from a bad value such as 0.
  std::optional<double> fSeconds;
  std::optional<int64> fFrames;
};

}  // namespace

extern const CommandInfo kRenderCommand{
    "render", "draw a module on the virtual clock into pictures",
    "umbra render MODULE -o OUT [--size WxH] [--seconds S | --frames N] [--fps F] [--seed S]\n"
    "                   [--preview] [--set KEY=VALUE]... [--screen FILE] [--input-at S]... [--force]\n"
    "                   [-n] [--format png|webp|mp4|webm]",
    false, make_command<RenderCommand>};

}  // namespace umbra
