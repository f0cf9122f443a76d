#include "gallery/GalleryRecording.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "output/FrameSink.h"
#include "plugin/ModuleInstance.h"
#include "run/OfflineRun.h"
#include "run/TraceMute.h"

namespace umbra {

void record_animation(const Plugin& plugin, const RecordingSetup& setup, const std::filesystem::path& out) {
  const int64 count = std::max<int64>(1, static_cast<int64>(std::ceil(setup.seconds * setup.fps - 1e-9)));
  auto sample_time = [&](int64 index) {
    return static_cast<bigtime_t>(std::llround(static_cast<double>(index) * 1e6 / setup.fps));
  };
  const std::unique_ptr<FrameSink> sink = make_frame_sink(out, setup.size, count);

  TraceMute mute;
  OfflineRunSetup runSetup;
  runSetup.size = setup.size;
  runSetup.seed = setup.seed;
  OfflineRun run(runSetup);
  int64 next = 0;
  // As `umbra render` samples: the canvas as it stands holds until the clock
  // moves, also inside a long Draw.
  run.clock().SetObserver([&](bigtime_t, bigtime_t to) {
    while (next < count && sample_time(next) < to) {
      sink->Add(run.view().canvas(), next, sample_time(next));
      ++next;
    }
  });
  {
    ModuleInstance instance(plugin, BMessage(), setup.seed);
    run.Run(instance.saver(), [&](int32) { return next < count; });
    run.Stop(instance.saver());
  }
  run.clock().SetObserver(nullptr);
  sink->Finish(sample_time(count));
}

}  // namespace umbra
