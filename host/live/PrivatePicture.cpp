/*
 * Writes a canvas as a PNG into a newly created file that lasts as long as the object. A
 * constructor that throws gets no destructor call, so each failure after the file exists removes
 * it first.
 */
#include "live/PrivatePicture.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/HostError.h"
#include "output/PngFile.h"

namespace umbra {

namespace {

std::filesystem::path private_folder() {
  for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
    const char* dir = std::getenv(name);
    // An unset, empty, relative or unwritable folder passes to the next choice.
    if (dir != nullptr && *dir == '/' && ::access(dir, W_OK) == 0) return dir;
  }
  return "/tmp";
}

}  // namespace

PrivatePicture::PrivatePicture(const Canvas& picture) {
  // The XXXXXX is replaced in place; the 4 passed below is the length of ".png", which stays.
  std::string name = (private_folder() / "umbra-screen-XXXXXX.png").string();
  // mkstemps makes it 0600, under a name nobody else has.
  const int fd = ::mkstemps(name.data(), 4);
  if (fd < 0) throw failure("cannot write the desktop's picture in " + private_folder().string() + ": " + std::strerror(errno));
  fPath = name;
  std::FILE* out = ::fdopen(fd, "wb");
  if (out == nullptr) {
    // Saved first, as the cleanup may change errno.
    const int error = errno;
    ::close(fd);
    std::filesystem::remove(fPath);
    throw failure("cannot write " + fPath.string() + ": " + std::strerror(error));
  }
  int error = 0;
  const bool written = write_png(out, picture, &error);
  // Buffered bytes may fail only here or at the close; an earlier error is kept.
  if (std::fflush(out) != 0 && error == 0) error = errno;
  const bool closed = std::fclose(out) == 0;
  if (!written || !closed || error != 0) {
    std::filesystem::remove(fPath);
    throw failure("cannot write " + fPath.string() + ": " + std::strerror(error ? error : EIO));
  }
}

PrivatePicture::~PrivatePicture() {
  // The overload taking an error code reports failure without throwing, as a destructor must not
  // throw.
  std::error_code ignored;
  std::filesystem::remove(fPath, ignored);
}

}  // namespace umbra
