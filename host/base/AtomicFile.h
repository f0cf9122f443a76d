// A file that appears complete or not at all: written under a temporary name
// in the target's folder, then renamed over the target.
#pragma once

#include <cstdio>
#include <filesystem>

namespace umbra {

class AtomicFile {
 public:
  // Creates the temporary file at once, so an unwritable target is known
  // before any work is done. Throws a HostError (status 1) naming the target
  // and the cause.
  explicit AtomicFile(std::filesystem::path target);
  // Removes the temporary file unless Commit succeeded.
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  const std::filesystem::path& target() const { return fTarget; }
  std::FILE* stream() { return fStream; }

  // Flushes, closes and renames over the target; throws a HostError (and
  // leaves nothing behind) when any step fails.
  void Commit();

 private:
  void Discard();

  std::filesystem::path fTarget;
  std::filesystem::path fTemporary;
  std::FILE* fStream = nullptr;
  bool fCommitted = false;
};

}  // namespace umbra
