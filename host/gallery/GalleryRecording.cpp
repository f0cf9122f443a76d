/*
 * Renders a module offline into a frame sink, with one frame count shared by the sink, the
 * recording plan and the closing time.
 */
#include "gallery/GalleryRecording.h"

#include <memory>

#include "base/TerminationSignals.h"
#include "output/FrameSink.h"
#include "plugin/ModuleInstance.h"
#include "run/OfflineRun.h"
#include "run/Recording.h"
#include "run/TraceMute.h"

namespace umbra {

void record_animation(const Plugin& plugin, const RecordingSetup& setup, const std::filesystem::path& out) {
  FrameOutputSetup output;
  output.size = setup.size;
  output.frames = frame_count(setup.seconds, setup.fps);
  output.fps = setup.fps;
  const std::unique_ptr<FrameSink> sink = make_frame_sink(out, output);

  TraceMute mute;
  OfflineRunSetup runSetup;
  runSetup.size = setup.size;
  runSetup.seed = setup.seed;
  OfflineRun run(runSetup);
  RecordingPlan plan;
  plan.frames = output.frames;
  plan.fps = setup.fps;
  plan.stop = &TerminationSignals::Requested;
  {
    ModuleInstance instance(plugin, BMessage(), setup.seed);
    record_frames(run, instance.saver(), plan, *sink);
  }
  // Comes before Finish, so that a recording cut short by a signal throws here instead of being
  // completed with the end time of the full length.
  TerminationSignals::ThrowIfRequested();
  sink->Finish(frame_time(output.frames, setup.fps));
}

}  // namespace umbra
