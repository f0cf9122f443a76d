#include "output/FrameFolder.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "base/HostError.h"
#include "base/TerminationSignals.h"
#include "output/PngFile.h"

namespace fs = std::filesystem;

namespace umbra {

namespace {

// Short, so that it fits wherever the folder's own name does.
constexpr const char* kWorkPattern = ".umbra-frames-XXXXXX";
// How many of a folder's other files the refusal names.
constexpr size_t kNamedOthers = 3;

std::string errno_text(int error) { return std::strerror(error); }

// The folder the frames go to, symbolic links followed (the frames replace
// the folder a link names, and the link stays).
fs::path resolve(const fs::path& out) {
  std::error_code ec;
  fs::path path = fs::absolute(out, ec).lexically_normal();
  if (path.empty()) path = out;
  if (!path.has_filename() && path.has_parent_path() && path != path.root_path()) path = path.parent_path();
  if (fs::exists(path, ec)) {
    const fs::path real = fs::canonical(path, ec);
    if (!ec) return real;
  }
  return path;
}

// The number in a frame's name; -1 for any other name.
int64 frame_index(const std::string& name) {
  constexpr size_t kPrefix = 6, kSuffix = 4;  // "frame-", ".png"
  if (name.size() < kPrefix + 6 + kSuffix || name.size() > kPrefix + 18 + kSuffix) return -1;
  if (name.compare(0, kPrefix, "frame-") != 0 || name.compare(name.size() - kSuffix, kSuffix, ".png") != 0) return -1;
  int64 index = 0;
  for (size_t i = kPrefix; i < name.size() - kSuffix; ++i) {
    if (name[i] < '0' || name[i] > '9') return -1;
    index = index * 10 + (name[i] - '0');
  }
  return FrameFolder::FrameName(index) == name ? index : -1;
}

bool begins_as_png(const fs::path& file) {
  static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  unsigned char head[8];
  const bool png = read(fd, head, sizeof head) == static_cast<ssize_t>(sizeof head) &&
                   std::memcmp(head, kSignature, sizeof head) == 0;
  close(fd);
  return png;
}

mode_t folder_mode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0777 & ~mask;
}

void sync_folder(const fs::path& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// Removes the frames (and only those) from `folder`, then the folder when
// that leaves it empty. False when something else is in it.
bool remove_frames_and_folder(const fs::path& folder) {
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
    if (FrameFolder::IsFrame(entry)) fs::remove(entry.path(), ec);
  }
  return rmdir(folder.c_str()) == 0 || errno == ENOENT;
}

}  // namespace

std::string FrameFolder::FrameName(int64 index) {
  char name[48];
  std::snprintf(name, sizeof name, "frame-%06" PRId64 ".png", index);
  return name;
}

bool FrameFolder::IsFrame(const fs::directory_entry& entry) {
  std::error_code ec;
  return frame_index(entry.path().filename().string()) >= 0 && entry.is_regular_file(ec) &&
         !entry.is_symlink(ec) && begins_as_png(entry.path());
}

FrameFolder::FrameFolder(const fs::path& folder, const FrameOutputSetup& setup) : fTarget(resolve(folder)) {
  std::error_code ec;
  const bool linked = fs::is_symlink(fs::symlink_status(fTarget, ec));
  const fs::file_status status = fs::status(fTarget, ec);
  if (linked && !fs::exists(status))
    throw failure("cannot write frames into " + folder.string() + ": it is a link to nothing");
  const bool exists = fs::exists(status);
  if (exists && !fs::is_directory(status))
    throw usage_error("cannot write frames into " + folder.string() + ": it is not a folder");
  if (exists) {
    std::vector<std::string> others;
    size_t otherCount = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(fTarget, ec)) {
      if (IsFrame(entry)) continue;
      if (others.size() < kNamedOthers) others.push_back(entry.path().filename().string());
      ++otherCount;
    }
    if (ec) throw failure("cannot read folder " + folder.string() + ": " + ec.message());
    if (otherCount > 0 && !setup.force) {
      std::string named;
      for (const std::string& name : others) named += (named.empty() ? "" : ", ") + name;
      if (otherCount > others.size()) named += ", …";
      throw usage_error(folder.string() + " holds files that are not frames of a render (" + named +
                        "): give a new or empty folder, or --force to write the frames among them");
    }
    fMerge = otherCount > 0;
  } else {
    // The folders on the way, made now and removed again if the render fails.
    std::vector<fs::path> missing;
    for (fs::path p = fTarget.parent_path(); !p.empty() && !fs::exists(p, ec); p = p.parent_path()) {
      missing.push_back(p);
      if (p == p.parent_path()) break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
      if (!fs::create_directory(*it, ec) && ec) {
        const std::string why = ec.message();
        Discard();
        throw failure("cannot make folder " + it->string() + ": " + why);
      }
      fMadeFolders.insert(fMadeFolders.begin(), *it);
    }
  }
  // mkdtemp makes a private folder; the frames' folder gets the mode of the
  // one it replaces, or the usual one.
  struct stat old;
  const mode_t mode = exists && stat(fTarget.c_str(), &old) == 0 ? (old.st_mode & 07777) : folder_mode();
  std::string pattern = (fTarget.parent_path() / kWorkPattern).string();
  if (mkdtemp(pattern.data())) {
    fWork = pattern;
    chmod(fWork.c_str(), mode);
    return;
  }
  const int error = errno;
  // A folder we may write into but not beside: the hidden one goes inside,
  // and the frames move out of it at the end.
  pattern = (fTarget / kWorkPattern).string();
  if (exists && mkdtemp(pattern.data())) {
    fWork = pattern;
    fMerge = true;
    return;
  }
  Discard();
  throw failure("cannot write frames into " + folder.string() + ": " + errno_text(error));
}

FrameFolder::~FrameFolder() {
  if (!fFinished) Discard();
}

void FrameFolder::Discard() {
  if (!fWork.empty()) {
    std::error_code ec;
    // Only what this render wrote: its frames so far, and the one it was
    // writing.
    for (int64 i = 0; i <= fNextIndex; ++i) fs::remove(fWork / FrameName(i), ec);
    rmdir(fWork.c_str());
    fWork.clear();
  }
  for (const fs::path& folder : fMadeFolders) rmdir(folder.c_str());
  fMadeFolders.clear();
}

bool FrameFolder::Add(const Canvas& frame, const std::vector<PixelBox>&, int64 index, bigtime_t) {
  if (!fError.empty()) return false;
  if (index != fNextIndex) return true;
  const fs::path file = fWork / FrameName(index);
  int error = 0;
  std::FILE* out = std::fopen(file.c_str(), "wbxe");
  if (!out) {
    error = errno;
  } else {
    if (!write_png(out, frame, &error)) {
    } else if (std::fflush(out) != 0) {
      error = errno;
    } else if (fsync(fileno(out)) != 0 && errno != EINVAL) {
      error = errno;
    }
    if (std::fclose(out) != 0 && !error) error = errno;
  }
  if (error) {
    fError = "cannot write " + (fTarget / FrameName(index)).string() + ": " + errno_text(error);
    return false;
  }
  ++fNextIndex;
  return true;
}

void FrameFolder::Finish(bigtime_t) {
  if (!fError.empty()) throw failure(fError);
  if (fNextIndex == 0) throw failure("cannot write " + fTarget.string() + ": no frames");
  TerminationSignals::ThrowIfRequested();
  if (fMerge) {
    MoveFramesIn();
  } else {
    ReplaceFolder();
  }
  fWork.clear();
  fMadeFolders.clear();
  fFinished = true;
}

void FrameFolder::ReplaceFolder() {
  auto fail = [&](int error) { return failure("cannot write " + fTarget.string() + ": " + errno_text(error)); };
  std::error_code ec;
  if (!fs::exists(fTarget, ec)) {
    if (rename(fWork.c_str(), fTarget.c_str()) != 0) throw fail(errno);
    sync_folder(fTarget.parent_path());
    return;
  }
  // Swapped in one step, so that the folder is never missing; the old
  // frames are then in the hidden folder.
  if (renameat2(AT_FDCWD, fWork.c_str(), AT_FDCWD, fTarget.c_str(), RENAME_EXCHANGE) == 0) {
    sync_folder(fTarget.parent_path());
    if (remove_frames_and_folder(fWork)) return;
    // Someone put a file into the old folder while the render ran: it stays
    // where it was, and the new frames join it.
    if (renameat2(AT_FDCWD, fWork.c_str(), AT_FDCWD, fTarget.c_str(), RENAME_EXCHANGE) != 0) throw fail(errno);
    MoveFramesIn();
    return;
  }
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) throw fail(errno);
  // A file system that cannot swap: the frames move in one by one.
  MoveFramesIn();
}

void FrameFolder::MoveFramesIn() {
  std::error_code ec;
  // A file of the same name that is no frame is not ours to replace.
  for (int64 i = 0; i < fNextIndex; ++i) {
    const fs::path file = fTarget / FrameName(i);
    if (fs::exists(fs::symlink_status(file, ec)) && !IsFrame(fs::directory_entry(file, ec)))
      throw failure("cannot write " + file.string() + ": it is there already and is not a frame");
  }
  for (int64 i = 0; i < fNextIndex; ++i) {
    const fs::path file = fTarget / FrameName(i);
    if (rename((fWork / FrameName(i)).c_str(), file.c_str()) != 0)
      throw failure("cannot write " + file.string() + ": " + errno_text(errno));
  }
  rmdir(fWork.c_str());
  // Frames of an earlier, longer render.
  for (const fs::directory_entry& entry : fs::directory_iterator(fTarget, ec)) {
    if (frame_index(entry.path().filename().string()) >= fNextIndex && IsFrame(entry)) fs::remove(entry.path(), ec);
  }
  sync_folder(fTarget);
}

}  // namespace umbra
