/*
 * Add writes the frame the setup counts as last; Finish then commits the file, or throws if that
 * write failed or never happened.
 */
#include "output/StillPng.h"

#include <cstring>

#include "base/HostError.h"
#include "base/TerminationSignals.h"
#include "output/PngFile.h"

namespace umbra {

StillPng::StillPng(const std::filesystem::path& file, const FrameOutputSetup& setup)
    : fFile(open_output_file(file)), fCount(setup.frames) {}

bool StillPng::Add(const Canvas& frame, const std::vector<PixelBox>&, int64 index, bigtime_t) {
  // Only the last frame is kept, written the moment it is seen: no copy.
  if (index != fCount - 1 || fWritten || fError) return fError == 0;
  // Of 30 frames only index 29 gets here, and once: a second write would append to the same
  // stream.
  fWritten = write_png(fFile.stream(), frame, &fError);
  return fWritten;
}

void StillPng::Finish(bigtime_t) {
  if (fError) throw failure("cannot write " + fFile.target().string() + ": " + std::strerror(fError));
  if (!fWritten) throw failure("cannot write " + fFile.target().string() + ": no frames");
  // Must come before the commit, so that an interrupted render throws with the file uncommitted.
  TerminationSignals::ThrowIfRequested();
  fFile.Commit();
}

}  // namespace umbra
