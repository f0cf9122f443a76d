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
std::filesystem::path default_config_dir();

class SettingsStore {
 public:
  explicit SettingsStore(std::filesystem::path dir) : fDir(std::move(dir)) {}

  enum class Status { kMissing, kLoaded, kInvalid, kError };
  struct LoadResult {
    Status status = Status::kMissing;
    BMessage record;
    std::string error;  // "<path>:<line>: <what>" for kInvalid and kError
  };

  const std::filesystem::path& dir() const { return fDir; }
  // The file of a module; empty when the name cannot be a file name.
  std::filesystem::path PathFor(const std::string& module) const;

  LoadResult Load(const std::string& module) const;
  // Replaces the module's record. Refuses (and says why) when the stored
  // file does not parse, so that a damaged file is never overwritten.
  bool Save(const std::string& module, const BMessage& record, std::string* error) const;
  // Reads, changes and writes the record under the module's lock, so that
  // two processes changing one module lose neither change. A record the
  // change leaves as it was is not written again.
  bool Update(const std::string& module, const std::function<void(BMessage&)>& change,
              std::string* error) const;
  // Deletes the module's record; true also when there was none.
  bool Reset(const std::string& module, std::string* error) const;

 private:
  bool WriteLocked(const std::filesystem::path& path, const std::string& module,
                   const BMessage& record, std::string* error) const;

  std::filesystem::path fDir;
};

// The store file's text for a record, and the record back from such text.
std::string format_settings_file(const std::string& module, const BMessage& record);
// False with "<source>:<line>: <what>" in error when the text is not a valid
// settings file.
bool parse_settings_file(const std::string& text, const std::string& source, BMessage* record,
                         std::string* error);

}  // namespace umbra
