#include "run/Recording.h"

#include <algorithm>
#include <cmath>

namespace umbra {

namespace {

// The observer goes with the recording, also when a module throws.
class ClockObserver {
 public:
  ClockObserver(VirtualClock& clock, std::function<void(bigtime_t, bigtime_t)> observer) : fClock(clock) {
    fClock.SetObserver(std::move(observer));
  }
  ~ClockObserver() { fClock.SetObserver(nullptr); }
  ClockObserver(const ClockObserver&) = delete;
  ClockObserver& operator=(const ClockObserver&) = delete;

 private:
  VirtualClock& fClock;
};

// The boxes a frame's changes come in: enough for a few separate places,
// few enough that a sink goes over them at no cost.
constexpr size_t kChangedBoxes = 32;

}  // namespace

bigtime_t frame_time(int64 index, double fps) {
  return static_cast<bigtime_t>(std::llround(static_cast<double>(index) * 1e6 / fps));
}

int64 frame_count(double seconds, double fps) {
  // Decimal seconds can land a hair above a whole number of frames in
  // binary; that is the whole number.
  return std::max<int64>(1, static_cast<int64>(std::ceil(seconds * fps - 1e-9)));
}

int64 record_frames(OfflineRun& run, BScreenSaver& saver, const RecordingPlan& plan, RecordingSink& sink) {
  int64 next = 0;
  bool ended = false;
  Canvas& canvas = run.view().canvas();
  std::vector<PixelBox> changed;
  // Drawing takes no time, so the canvas as it stands holds for every sample
  // time up to where the clock moves now; samples inside a long Draw (its
  // snoozes) are taken as they pass.
  ClockObserver observer(run.clock(), [&](bigtime_t, bigtime_t to) {
    while (!ended && next < plan.frames && frame_time(next, plan.fps) < to) {
      if (plan.stop && plan.stop()) {
        ended = true;
        break;
      }
      if (next == 0)
        changed.assign(1, PixelBox{0, 0, canvas.width(), canvas.height()});
      else
        canvas.ChangedBoxes(&changed, kChangedBoxes);
      if (!sink.Add(canvas, changed, next, frame_time(next, plan.fps))) {
        ended = true;
        break;
      }
      canvas.ClearChanges();
      ++next;
      if (plan.progress) plan.progress(next);
    }
  });
  run.Run(saver, [&](int32) { return !ended && next < plan.frames && !(plan.stop && plan.stop()); });
  run.Stop(saver);
  return next;
}

}  // namespace umbra
