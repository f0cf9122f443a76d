#include "output/FrameFolder.h"

#include <cinttypes>
#include <cstdio>
#include <system_error>

#include "base/HostError.h"
#include "output/PngFile.h"

namespace fs = std::filesystem;

namespace umbra {

FrameFolder::FrameFolder(fs::path folder) : fFolder(std::move(folder)) {
  std::error_code ec;
  fs::create_directories(fFolder, ec);
  if (ec) throw failure("cannot make folder " + fFolder.string() + ": " + ec.message());
  fNext = std::make_unique<AtomicFile>(fFolder / FrameName(0));
}

std::string FrameFolder::FrameName(int64 index) {
  char name[48];
  std::snprintf(name, sizeof name, "frame-%06" PRId64 ".png", index);
  return name;
}

void FrameFolder::Add(const Canvas& frame, int64 index, bigtime_t) {
  if (!fError.empty() || index != fNextIndex) return;
  try {
    if (!fNext) fNext = std::make_unique<AtomicFile>(fFolder / FrameName(index));
    if (!write_png(fNext->stream(), frame)) throw fNext->Failure("PNG encoding failed");
    fNext->Commit();
    fNext.reset();
    ++fNextIndex;
  } catch (const HostError& e) {
    fError = e.what();
    fNext.reset();
  }
}

void FrameFolder::Finish(bigtime_t) {
  fNext.reset();
  if (!fError.empty()) throw failure(fError);
}

}  // namespace umbra
