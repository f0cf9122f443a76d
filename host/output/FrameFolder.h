// A render as a folder of numbered PNG frames: frame-000000.png, …
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "base/AtomicFile.h"
#include "output/FrameSink.h"

namespace umbra {

class FrameFolder : public FrameSink {
 public:
  // Makes the folder when missing; throws a HostError when it cannot be
  // made or written.
  explicit FrameFolder(std::filesystem::path folder);
  void Add(const Canvas& frame, int64 index, bigtime_t time) override;
  void Finish(bigtime_t end) override;

  static std::string FrameName(int64 index);

 private:
  std::filesystem::path fFolder;
  // The next frame's file, opened ahead so that an unwritable folder is
  // found before the run.
  std::unique_ptr<AtomicFile> fNext;
  int64 fNextIndex = 0;
  std::string fError;
};

}  // namespace umbra
