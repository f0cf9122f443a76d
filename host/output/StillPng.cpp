#include "output/StillPng.h"

#include "base/HostError.h"
#include "output/PngFile.h"

namespace umbra {

StillPng::StillPng(const std::filesystem::path& file, int64 count) : fFile(file), fCount(count) {}

void StillPng::Add(const Canvas& frame, int64 index, bigtime_t) {
  // Only the last frame is kept, written the moment it is seen: no copy.
  if (index != fCount - 1 || fWritten || fFailed) return;
  fWritten = write_png(fFile.stream(), frame);
  fFailed = !fWritten;
}

void StillPng::Finish(bigtime_t) {
  if (!fWritten) throw fFile.Failure("PNG encoding failed");
  fFile.Commit();
}

}  // namespace umbra
