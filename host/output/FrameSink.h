// Where `umbra render` puts the frames it samples.
#pragma once

#include <filesystem>
#include <memory>

#include "Canvas.h"
#include "SupportDefs.h"
#include "base/ViewSize.h"

namespace umbra {

class FrameSink {
 public:
  virtual ~FrameSink() = default;
  // Frame `index` (0 … count − 1) as it is at `time` µs of virtual time.
  // Never throws: it is called from deep inside a module's Draw; a failure
  // is kept and reported by Finish.
  virtual void Add(const Canvas& frame, int64 index, bigtime_t time) = 0;
  // After the last frame, which shows until `end` µs. Throws a HostError
  // when anything failed; nothing partial is left behind.
  virtual void Finish(bigtime_t end) = 0;
};

// By the output's name: "*.png" keeps the last frame, "*.webp" an animation,
// "*.mp4" (H.264) and "*.webm" (VP9) a video clip at `fps` frames a second,
// an existing folder, a name ending in '/' or a name without extension a
// folder of numbered PNG frames (made when missing). Any other extension is
// a usage error; an output that cannot be written is a HostError (status 1)
// raised here, before anything runs.
std::unique_ptr<FrameSink> make_frame_sink(const std::filesystem::path& out, ViewSize size, int64 count,
                                           double fps = 30);

}  // namespace umbra
