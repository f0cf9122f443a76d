// A recording: a module's run on the virtual clock, sampled at a fixed rate.
// `umbra render` writes one, and the gallery shows one for each module that
// has no live view. The frames go to a RecordingSink, which output/ writes
// as files; this layer knows nothing of files, encoders or signals.
#pragma once

#include <functional>
#include <vector>

#include "Canvas.h"
#include "ScreenSaver.h"
#include "SupportDefs.h"
#include "run/OfflineRun.h"

namespace umbra {

class RecordingSink {
 public:
  virtual ~RecordingSink() = default;
  // Frame `index` (0, 1, …) as the view is at `time` µs of virtual time.
  // `changed`: boxes that together cover every pixel that may differ from
  // the frame before, from the canvas's own record of its writes (nothing
  // is compared); empty when nothing was drawn since, the whole frame for
  // the first. Called from deep inside a module's Draw (its snoozes), so it
  // never throws: false says it can take no more frames (it failed, and
  // keeps the reason for whoever finishes it), which ends the recording.
  virtual bool Add(const Canvas& frame, const std::vector<PixelBox>& changed, int64 index, bigtime_t time) = 0;
};

// Frame `index` shows the view at index / fps seconds, rounded to the µs.
bigtime_t frame_time(int64 index, double fps);
// The frames of `seconds` at `fps`: enough to cover them, at least one.
int64 frame_count(double seconds, double fps);

struct RecordingPlan {
  int64 frames = 1;
  double fps = 30;
  // Asked before each frame: true ends the recording there (a stop request).
  std::function<bool()> stop;
  // Told the number of frames taken so far after each one.
  std::function<void(int64)> progress;
};

// StartSaver, Draws on the tick schedule while frames remain, StopSaver.
// The view's record of changes is cleared after each frame it hands on.
// Returns the number of frames handed to the sink: plan.frames unless the
// sink refused one or stop() turned true. The frames end at
// frame_time(plan.frames, plan.fps).
int64 record_frames(OfflineRun& run, BScreenSaver& saver, const RecordingPlan& plan, RecordingSink& sink);

}  // namespace umbra
