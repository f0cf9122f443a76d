#include "base/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include "base/HostError.h"

namespace fs = std::filesystem;

namespace umbra {

namespace {

HostError write_error(const fs::path& target, const std::string& cause) {
  return failure("cannot write " + target.string() + ": " + cause);
}

mode_t file_mode() {
  // mkstemp makes the file private; a finished file gets the usual mode.
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

AtomicFile::AtomicFile(fs::path target) : fTarget(std::move(target)) {
  std::error_code ec;
  if (fs::is_directory(fTarget, ec)) throw write_error(fTarget, "is a folder");
  const fs::path folder = fTarget.has_parent_path() ? fTarget.parent_path() : fs::path(".");
  std::string pattern = (folder / ("." + fTarget.filename().string() + ".XXXXXX")).string();
  const int fd = mkstemp(pattern.data());
  if (fd < 0) throw write_error(fTarget, std::strerror(errno));
  fTemporary = pattern;
  fchmod(fd, file_mode());
  fStream = fdopen(fd, "wb");
  if (!fStream) {
    const int error = errno;
    close(fd);
    unlink(fTemporary.c_str());
    throw write_error(fTarget, std::strerror(error));
  }
}

AtomicFile::~AtomicFile() {
  if (!fCommitted) Discard();
}

void AtomicFile::Discard() {
  if (fStream) {
    std::fclose(fStream);
    fStream = nullptr;
  }
  if (!fTemporary.empty()) {
    unlink(fTemporary.c_str());
    fTemporary.clear();
  }
}

void AtomicFile::Commit() {
  if (fCommitted) return;
  int error = 0;
  if (std::fflush(fStream) != 0 || std::ferror(fStream)) error = errno ? errno : EIO;
  if (!error && fsync(fileno(fStream)) != 0 && errno != EINVAL) error = errno;
  const int closed = std::fclose(fStream);
  fStream = nullptr;
  if (!error && closed != 0) error = errno;
  if (!error && std::rename(fTemporary.c_str(), fTarget.c_str()) != 0) error = errno;
  if (error) {
    Discard();
    throw write_error(fTarget, std::strerror(error));
  }
  fTemporary.clear();
  fCommitted = true;
}

}  // namespace umbra
