// The last frame of a render as a PNG file.
#pragma once

#include <filesystem>

#include "base/AtomicFile.h"
#include "output/FrameSink.h"

namespace umbra {

class StillPng : public FrameSink {
 public:
  StillPng(const std::filesystem::path& file, const FrameOutputSetup& setup);
  bool Add(const Canvas& frame, const std::vector<PixelBox>& changed, int64 index, bigtime_t time) override;
  void Finish(bigtime_t end) override;

 private:
  AtomicFile fFile;
  int64 fCount;
  bool fWritten = false;
  int fError = 0;  // errno of a failed write
};

}  // namespace umbra
