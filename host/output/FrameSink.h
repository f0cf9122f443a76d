// Where `umbra render` and the gallery put the frames of a recording.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "SupportDefs.h"
#include "base/ViewSize.h"
#include "run/Recording.h"

namespace umbra {

// What every output is told of the recording before it starts.
struct FrameOutputSetup {
  ViewSize size;
  int64 frames = 1;
  double fps = 30;
  // A frame folder that holds other files: write the frames among them
  // instead of refusing.
  bool force = false;
};

class FrameSink : public RecordingSink {
 public:
  // After the last frame, which shows until `end` µs. Throws a HostError
  // when anything failed, or when a termination signal has arrived (the
  // interrupted error); nothing partial is left behind then. A sink that is
  // destroyed unfinished leaves nothing behind either: no temporary, no
  // encoder still running.
  virtual void Finish(bigtime_t end) = 0;
};

// By the output's name, as the table in FrameSink.cpp says: "*.png" keeps
// the last frame, "*.webp" an animation, "*.mp4" (H.264) and "*.webm" (VP9) a
// video clip; an existing folder, a name ending in '/' or a name without
// extension a folder of numbered PNG frames. Any other extension, or a size
// the format cannot hold, is a usage error; an output that cannot be written
// is a HostError (status 1). Both are raised here, before anything runs.
// "-" is standard output, a PNG of the last frame; `format` (an extension
// without the dot) picks the output instead of the name.
std::unique_ptr<FrameSink> make_frame_sink(const std::filesystem::path& out, const FrameOutputSetup& setup,
                                           const std::string& format = {});

}  // namespace umbra
