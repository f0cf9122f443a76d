// The one way the host writes a file: one that appears complete or not at
// all. What the path names decides how:
//
//   nothing or a regular file  written under a temporary name in the same
//                              folder, then renamed over it; a replaced
//                              file keeps its mode
//   a symbolic link            the same for the file it leads to, in that
//                              file's folder; the link stays
//   a FIFO or a device         written into directly, never replaced, so
//                              that /dev/stdout pipes and /dev/null works
//   a folder or anything else  refused
//
// open_output_file also takes "-": standard output, written into directly.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "base/HostError.h"

namespace umbra {

struct AtomicFileOptions {
  // The mode of a new file, less the umask.
  mode_t newMode = 0666;
  // The temporary file is this and six random characters: short, so that
  // it fits wherever the target's name does.
  std::string temporaryPrefix = ".umbra-";
};

class AtomicFile {
 public:
  // Creates the temporary file (or opens the FIFO or device) at once, so an
  // unwritable target is known before any work is done. Throws a HostError
  // (status 1) naming the target and the cause.
  explicit AtomicFile(std::filesystem::path target, const AtomicFileOptions& options = {});
  // The command's standard output (result_output()), written into like a
  // FIFO; named "standard output" in messages.
  struct StandardOutput {};
  explicit AtomicFile(StandardOutput);
  // Removes the temporary file unless Commit succeeded: a command that ends
  // by an exception leaves nothing behind.
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  const std::filesystem::path& target() const { return fTarget; }
  std::FILE* stream() { return fStream; }
  // The file's descriptor, for a program that writes the file itself (the
  // stream is then left unused).
  int descriptor() const { return fFd; }

  // Flushes and syncs the file, renames it over the target and syncs the
  // folder; throws a HostError (and leaves nothing behind) when any step
  // fails.
  void Commit();

  // "cannot write <target>: <why>", where why is the system's reason when a
  // write to the stream failed (No space left on device, …), else `what`.
  HostError Failure(const std::string& what) const;

 private:
  static ssize_t WriteCookie(void* cookie, const char* data, size_t size);
  // The stream over fFd whose writes go through WriteCookie; throws (and
  // discards) when it cannot be had.
  void OpenStream();
  void Discard();

  std::filesystem::path fTarget;
  std::filesystem::path fTemporary;  // empty when written directly
  std::filesystem::path fReplaced;   // the file the temporary is renamed over
  int fFd = -1;
  std::FILE* fStream = nullptr;
  int fWriteError = 0;  // errno of the first failed write
  bool fCommitted = false;
};

// `target` as an AtomicFile, where "-" is standard output.
AtomicFile open_output_file(const std::filesystem::path& target);

// The file a write to `path` replaces: `path` with the symbolic links at its
// end followed, each relative one from its own folder; where a link leads
// nowhere, the file it would make. Throws a HostError on a loop of links.
std::filesystem::path link_target(const std::filesystem::path& path);

}  // namespace umbra
