#include "base/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "base/ResultOutput.h"

namespace fs = std::filesystem;

namespace umbra {

namespace {

// Links followed before a path counts as a loop, as the kernel does.
constexpr int kMaxLinks = 40;

HostError write_error(const fs::path& target, const std::string& cause) {
  return failure("cannot write " + target.string() + ": " + cause);
}

mode_t current_umask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

fs::path folder_of(const fs::path& file) { return file.has_parent_path() ? file.parent_path() : fs::path("."); }

// Makes a rename in the folder durable.
void sync_folder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

fs::path link_target(const fs::path& path) {
  fs::path file = path;
  for (int links = 0;; ++links) {
    struct stat st;
    if (::lstat(file.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return file;
    if (links == kMaxLinks) throw write_error(path, std::strerror(ELOOP));
    std::error_code ec;
    const fs::path next = fs::read_symlink(file, ec);
    if (ec) throw write_error(path, ec.message());
    file = next.is_absolute() ? next : file.parent_path() / next;
  }
}

AtomicFile::AtomicFile(fs::path target, const AtomicFileOptions& options) : fTarget(std::move(target)) {
  struct stat st;
  const bool exists = ::stat(fTarget.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) throw write_error(fTarget, std::strerror(errno));
  if (exists && S_ISDIR(st.st_mode)) throw write_error(fTarget, "is a folder");
  if (exists && !S_ISREG(st.st_mode)) {
    // A FIFO or a device is the reader's: written into, never replaced.
    do {
      fFd = ::open(fTarget.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    } while (fFd < 0 && errno == EINTR);
    if (fFd < 0) throw write_error(fTarget, std::strerror(errno));
  } else {
    fReplaced = link_target(fTarget);
    std::string pattern = (folder_of(fReplaced) / (options.temporaryPrefix + "XXXXXX")).string();
    fFd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fFd < 0) throw write_error(fTarget, std::strerror(errno));
    fTemporary = pattern;
    // mkostemp makes the file private; a replaced file keeps its mode.
    ::fchmod(fFd, exists ? (st.st_mode & 0777) : (options.newMode & ~current_umask()));
  }
  // Writes go through WriteCookie, which keeps the system's reason when one
  // fails: by the time a caller learns of it, errno may say anything.
  OpenStream();
}

void AtomicFile::OpenStream() {
  fStream = ::fopencookie(this, "w", cookie_io_functions_t{nullptr, &AtomicFile::WriteCookie, nullptr, nullptr});
  if (!fStream) {
    const int error = errno;
    Discard();
    throw write_error(fTarget, std::strerror(error));
  }
  std::setvbuf(fStream, nullptr, _IOFBF, 1 << 16);
}

AtomicFile::AtomicFile(StandardOutput) : fTarget("standard output") {
  // What the command wrote there before comes first.
  std::FILE* result = result_output();
  std::fflush(result);
  fFd = ::fcntl(::fileno(result), F_DUPFD_CLOEXEC, 3);
  if (fFd < 0) throw write_error(fTarget, std::strerror(errno));
  OpenStream();
}

AtomicFile open_output_file(const fs::path& target) {
  if (target == "-") return AtomicFile(AtomicFile::StandardOutput{});
  return AtomicFile(target);
}

AtomicFile::~AtomicFile() {
  if (!fCommitted) Discard();
}

ssize_t AtomicFile::WriteCookie(void* cookie, const char* data, size_t size) {
  auto* self = static_cast<AtomicFile*>(cookie);
  if (self->fFd < 0) return static_cast<ssize_t>(size);  // discarded: what is left goes nowhere
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(self->fFd, data + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (self->fWriteError == 0) self->fWriteError = errno;
      break;
    }
    done += static_cast<size_t>(n);
  }
  // A short count marks the stream failed.
  return static_cast<ssize_t>(done);
}

void AtomicFile::Discard() {
  if (fFd >= 0) {
    ::close(fFd);
    fFd = -1;
  }
  if (fStream) {
    std::fclose(fStream);
    fStream = nullptr;
  }
  if (!fTemporary.empty()) {
    ::unlink(fTemporary.c_str());
    fTemporary.clear();
  }
}

void AtomicFile::Commit() {
  if (fCommitted) return;
  int error = fWriteError;
  if (!error && (std::fflush(fStream) != 0 || std::ferror(fStream))) error = fWriteError ? fWriteError : EIO;
  if (error) {
    Discard();
    throw write_error(fTarget, std::strerror(error));
  }
  std::fclose(fStream);
  fStream = nullptr;
  const bool replacing = !fTemporary.empty();
  // The data must be on disk before the rename makes it the file.
  if (!error && replacing && ::fsync(fFd) != 0 && errno != EINVAL) error = errno;
  if (::close(fFd) != 0 && !error && errno != EINTR) error = errno;
  fFd = -1;
  if (!error && replacing && ::rename(fTemporary.c_str(), fReplaced.c_str()) != 0) error = errno;
  if (error) {
    Discard();
    throw write_error(fTarget, std::strerror(error));
  }
  if (replacing) {
    sync_folder(folder_of(fReplaced));
    fTemporary.clear();
  }
  fCommitted = true;
}

HostError AtomicFile::Failure(const std::string& what) const {
  return write_error(fTarget, fWriteError ? std::strerror(fWriteError) : what);
}

}  // namespace umbra
