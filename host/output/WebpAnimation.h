// A render as an animated WebP, encoded frame by frame as the frames come,
// so that a long render never holds its raw frames.
#pragma once

#include <filesystem>
#include <string>

#include "base/AtomicFile.h"
#include "output/FrameSink.h"

struct WebPAnimEncoder;

namespace umbra {

class WebpAnimation : public FrameSink {
 public:
  WebpAnimation(const std::filesystem::path& file, const FrameOutputSetup& setup);
  ~WebpAnimation() override;
  bool Add(const Canvas& frame, int64 index, bigtime_t time) override;
  void Finish(bigtime_t end) override;

 private:
  AtomicFile fFile;
  ViewSize fSize;
  WebPAnimEncoder* fEncoder = nullptr;
  int64 fFrames = 0;
  int fLastMillisecond = -1;
  std::string fError;
};

}  // namespace umbra
