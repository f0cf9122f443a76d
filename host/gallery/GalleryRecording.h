// A module's recorded animation for a gallery without the WebAssembly
// program: `umbra render` of its defaults, as an animated WebP.
#pragma once

#include <filesystem>

#include "SupportDefs.h"
#include "base/ViewSize.h"
#include "plugin/Plugin.h"

namespace umbra {

struct RecordingSetup {
  ViewSize size;
  double seconds = 8;
  double fps = 15;
  // Seeded, so that the same gallery is made again on every machine.
  uint32 seed = 1;
};

// Runs the module from an empty record (its defaults) on the virtual clock
// and writes the frames to `out`, as `umbra render` would. Throws a
// HostError when it cannot, and the interrupted error once a termination
// signal has arrived (with nothing left at `out`).
void record_animation(const Plugin& plugin, const RecordingSetup& setup, const std::filesystem::path& out);

}  // namespace umbra
