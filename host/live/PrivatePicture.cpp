/*
 * Carries a canvas between processes as a PNG in anonymous memory. The constructor encodes the
 * canvas into a memfd and then seals it; the object owns that descriptor until it is destroyed.
 * Read goes the other way in the receiving process: number to descriptor, descriptor to bytes,
 * bytes to canvas. Failures on both sides are thrown with the system's reason where there is one.
 */
#include "live/PrivatePicture.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/Descriptor.h"
#include "base/HostError.h"
#include "output/PngFile.h"

namespace umbra {

namespace {

const char kWhat[] = "the desktop's picture";

// The most a handed-down picture may be: a PNG of the largest screen a
// view can be made for is far below it.
constexpr off_t kMostBytes = off_t{1} << 31;

}  // namespace

PrivatePicture::PrivatePicture(const Canvas& picture) {
  fFd = ::memfd_create("umbra-screen", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fFd < 0) throw failure(std::string("cannot hold ") + kWhat + ": " + std::strerror(errno));
  // fclose closes the descriptor beneath its stream, so the stream gets a duplicate and fFd
  // outlives it. Both share one offset, which writing leaves at the end. A throw from here on must
  // close fFd by hand, as no destructor runs for a half-constructed object.
  const int writeFd = ::dup(fFd);
  std::FILE* out = writeFd >= 0 ? ::fdopen(writeFd, "wb") : nullptr;
  if (out == nullptr) {
    const int error = errno;
    if (writeFd >= 0) ::close(writeFd);
    ::close(fFd);
    throw failure(std::string("cannot hold ") + kWhat + ": " + std::strerror(error));
  }
  int error = 0;
  const bool written = write_png(out, picture, &error);
  if (std::fflush(out) != 0 && error == 0) error = errno;
  const bool closed = std::fclose(out) == 0;
  if (!written || !closed || error != 0) {
    ::close(fFd);
    throw failure(std::string("cannot hold ") + kWhat + ": " + std::strerror(error ? error : EIO));
  }
  // Shared by every monitor's process that shows it: none may change it.
  ::fcntl(fFd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL);
}

PrivatePicture::~PrivatePicture() {
  if (fFd >= 0) ::close(fFd);
}

Canvas PrivatePicture::Read(const std::string& descriptor) {
  int fd = -1;
  // The whole text must be the number: "7" passes, "7x" stops short of the end, "-1" parses but is
  // negative.
  const auto [end, ec] = std::from_chars(descriptor.data(), descriptor.data() + descriptor.size(), fd);
  if (ec != std::errc() || end != descriptor.data() + descriptor.size() || fd < 0)
    throw failure(std::string("cannot read ") + kWhat + ": no descriptor \"" + descriptor + "\"");
  const Descriptor owned(fd);
  struct stat info{};
  if (::fstat(fd, &info) != 0) throw failure(std::string("cannot read ") + kWhat + ": " + std::strerror(errno));
  if (!S_ISREG(info.st_mode) || info.st_size <= 0 || info.st_size > kMostBytes)
    throw failure(std::string("cannot read ") + kWhat + ": not a picture handed down by a full-screen run");
  std::string bytes(static_cast<size_t>(info.st_size), '\0');
  size_t done = 0;
  // pread may return fewer bytes than asked, so it goes on from done; 0 before the size fstat gave
  // is reported as EIO.
  while (done < bytes.size()) {
    const ssize_t n = ::pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw failure(std::string("cannot read ") + kWhat + ": " + std::strerror(n < 0 ? errno : EIO));
    done += static_cast<size_t>(n);
  }
  std::FILE* in = ::fmemopen(bytes.data(), bytes.size(), "rb");
  if (in == nullptr) throw failure(std::string("cannot read ") + kWhat + ": " + std::strerror(errno));
  // Declared after bytes, so the stream is closed before its buffer goes, also when read_png
  // throws.
  struct Closer {
    std::FILE* f;
    ~Closer() { std::fclose(f); }
  } closer{in};
  return read_png(in, kWhat);
}

}  // namespace umbra
