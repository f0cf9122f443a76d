// The settings store: one typed, human-readable file per module in the
// user's configuration folder, written atomically and under a lock so that
// neither a crash nor a second process can damage or lose a record.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "Message.h"

namespace umbra {

// $UMBRA_CONFIG_DIR, else $XDG_CONFIG_HOME/umbra, else ~/.config/umbra.
// As the XDG rules say, a relative XDG_CONFIG_HOME is ignored; so is a
// relative HOME (the password database's home is used then): either would
// put the store in whatever folder the program runs in. Empty when there is
// no absolute home at all: such a store holds nothing and takes no writes.
std::filesystem::path default_config_dir();

class SettingsStore {
 public:
  explicit SettingsStore(std::filesystem::path dir) : fDir(std::move(dir)) {}

  // kInvalid: the file is not a settings file (see StoreFile.h); kError:
  // it cannot be read, or is no regular file, or is larger than
  // kMaxStoreFileSize. Either way it is left as it is.
  enum class Status { kMissing, kLoaded, kInvalid, kError };
  struct LoadResult {
    Status status = Status::kMissing;
    BMessage record;
    std::string error;  // one line naming the file: "<path>:<line>: <what>" for kInvalid
  };

  const std::filesystem::path& dir() const { return fDir; }
  // The file of a module; empty when the name cannot be a file name or the
  // store has no folder.
  std::filesystem::path PathFor(const std::string& module) const;

  LoadResult Load(const std::string& module) const;
  // The reader of every file of the store (the saver's settings file too):
  // the whole of a regular file of at most kMaxStoreFileSize bytes, opened
  // without blocking. kMissing when there is no file; kError, with one line
  // naming the file in `error`, for a folder, a FIFO, a device or a link to
  // one, a file too large, or one that cannot be read. Never kInvalid.
  static Status ReadFile(const std::filesystem::path& path, std::string* text, std::string* error);
  // Replaces the module's record, atomically (base/AtomicFile.h: a
  // symlinked file is replaced where the link leads). Refuses (and says
  // why) when the stored file cannot be used, so that a damaged file is
  // never overwritten, and when a field name is not a key (FieldType.h).
  bool Save(const std::string& module, const BMessage& record, std::string* error) const;
  // Reads, changes and writes the record under the module's lock, so that
  // two processes changing one module lose neither change. A record the
  // change leaves as it was is not written again.
  bool Update(const std::string& module, const std::function<void(BMessage&)>& change,
              std::string* error) const;
  // Deletes the module's record; true also when there was none.
  bool Reset(const std::string& module, std::string* error) const;

 private:
  // Why PathFor gives no file.
  std::string NoFile(const std::string& module) const;

  std::filesystem::path fDir;
};

}  // namespace umbra
