#include "settings/SettingsStore.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/AtomicFile.h"
#include "base/Descriptor.h"
#include "base/HostError.h"
#include "base/PrintableText.h"
#include "settings/FieldType.h"
#include "settings/StoreFile.h"

namespace fs = std::filesystem;

namespace umbra {

namespace {

std::string errno_text() { return std::strerror(errno); }

bool valid_module_name(const std::string& name) {
  if (name.empty() || name.size() > 200 || name[0] == '.') return false;
  for (char c : name) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '_' || c == '-' || c == '.';
    if (!ok) return false;
  }
  return true;
}

// An absolute folder from the environment, or null.
const char* absolute_variable(const char* name) {
  const char* value = std::getenv(name);
  return value && value[0] == '/' ? value : nullptr;
}

// Holds an exclusive lock on the module's lock file while it lives. Reset
// removes the file under the lock; whoever was waiting on it then holds a
// lock on a file that is gone, so a lock only counts once the path still
// names the file locked.
class FileLock {
 public:
  explicit FileLock(const fs::path& path) : fPath(path) {
    for (;;) {
      fFd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
      if (fFd < 0) return;
      while (::flock(fFd, LOCK_EX) != 0 && errno == EINTR) {
      }
      struct stat held, named;
      if (::fstat(fFd, &held) != 0) return;
      if (::stat(path.c_str(), &named) == 0 ? held.st_dev == named.st_dev && held.st_ino == named.st_ino
                                             : errno != ENOENT)
        return;
      ::close(fFd);
    }
  }
  ~FileLock() {
    if (fFd >= 0) ::close(fFd);
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool ok() const { return fFd >= 0; }
  // Removes the lock file while it is still held.
  void Remove() {
    if (ok()) ::unlink(fPath.c_str());
  }

 private:
  fs::path fPath;
  int fFd = -1;
};

bool ensure_dir(const fs::path& dir, std::string* error) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) {
    *error = "cannot create " + dir.string() + ": " + ec.message();
    return false;
  }
  return true;
}

// A store file's temporaries are named after it, so that the writer of one
// module knows which are its own.
std::string temporary_prefix(const fs::path& path) { return path.filename().string() + ".tmp."; }

// A writer killed between creating its temporary file and renaming it
// leaves the file behind, in the folder of the file it replaces. Temporary
// files are only written under the module's lock, so whoever holds it may
// delete any that are left.
void remove_stale_temporaries(const fs::path& path) {
  const std::string prefix = temporary_prefix(path);
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(link_target(path).parent_path(), ec)) {
    if (entry.path().filename().string().rfind(prefix, 0) != 0) continue;
    std::error_code ignored;
    fs::remove(entry.path(), ignored);
  }
}

// A record whose fields could not all be read back is not written.
bool storable(const BMessage& record, std::string* error) {
  const char* name = nullptr;
  type_code type = 0;
  for (int32 i = 0; record.GetInfo(B_ANY_TYPE, i, &name, &type) == B_OK; ++i) {
    if (valid_field_name(name)) continue;
    *error = "field name \"" + printable(name) + "\" is not a key (letters, digits, '_', '-' and '.')";
    return false;
  }
  return true;
}

bool write_store_file(const fs::path& path, const std::string& module, const BMessage& record,
                      std::string* error) {
  if (!storable(record, error)) return false;
  const std::string text = format_settings_file(module, record);
  try {
    AtomicFileOptions options;
    options.newMode = 0600;
    options.temporaryPrefix = temporary_prefix(path);
    AtomicFile file(path, options);
    std::fwrite(text.data(), 1, text.size(), file.stream());
    file.Commit();
  } catch (const HostError& e) {
    *error = e.what();
    return false;
  }
  return true;
}

}  // namespace

fs::path default_config_dir() {
  if (const char* d = std::getenv("UMBRA_CONFIG_DIR"); d && *d) return d;
  if (const char* x = absolute_variable("XDG_CONFIG_HOME")) return fs::path(x) / "umbra";
  const char* home = absolute_variable("HOME");
  if (!home) {
    const passwd* pw = getpwuid(getuid());
    if (pw && pw->pw_dir && pw->pw_dir[0] == '/') home = pw->pw_dir;
  }
  return home ? fs::path(home) / ".config" / "umbra" : fs::path();
}

fs::path SettingsStore::PathFor(const std::string& module) const {
  if (fDir.empty() || !valid_module_name(module)) return {};
  return fDir / (module + ".toml");
}

std::string SettingsStore::NoFile(const std::string& module) const {
  if (fDir.empty())
    return "no folder for the settings: HOME is not an absolute folder and the user has no home (set UMBRA_CONFIG_DIR)";
  return "\"" + module + "\" cannot name a settings file";
}

// Opened without blocking, so that a FIFO in its place cannot hang the
// program, and checked once open, so that a folder, a device or a link to
// one is refused before a byte is read.
SettingsStore::Status SettingsStore::ReadFile(const fs::path& path, std::string* text, std::string* error) {
  const Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (file.get() < 0) {
    // No file, or no folder that could hold one: nothing is stored.
    if (errno == ENOENT || errno == ENOTDIR) return Status::kMissing;
    *error = path.string() + ": " + errno_text();
    return Status::kError;
  }
  struct stat st;
  if (::fstat(file.get(), &st) != 0) {
    *error = path.string() + ": " + errno_text();
    return Status::kError;
  }
  if (!S_ISREG(st.st_mode)) {
    *error = path.string() + (S_ISDIR(st.st_mode) ? ": is a folder" : ": is not a regular file") +
             ", not a settings file";
    return Status::kError;
  }
  const std::string tooLarge = path.string() + ": larger than " + std::to_string(kMaxStoreFileSize >> 20) +
                               " MiB, too large for a settings file";
  if (static_cast<uintmax_t>(st.st_size) > kMaxStoreFileSize) {
    *error = tooLarge;
    return Status::kError;
  }
  // The size is read as it is, whatever fstat said: the file may be growing.
  text->resize(kMaxStoreFileSize + 1);
  size_t done = 0;
  while (done < text->size()) {
    const ssize_t n = ::read(file.get(), text->data() + done, text->size() - done);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      *error = path.string() + ": " + errno_text();
      return Status::kError;
    }
    done += static_cast<size_t>(n);
  }
  if (done > kMaxStoreFileSize) {
    *error = tooLarge;
    return Status::kError;
  }
  text->resize(done);
  return Status::kLoaded;
}

SettingsStore::LoadResult SettingsStore::Load(const std::string& module) const {
  LoadResult result;
  const fs::path path = PathFor(module);
  if (path.empty()) {
    // A store without a folder holds nothing.
    if (!fDir.empty()) {
      result.status = Status::kError;
      result.error = NoFile(module);
    }
    return result;
  }
  std::string text;
  result.status = ReadFile(path, &text, &result.error);
  if (result.status != Status::kLoaded) return result;
  if (!parse_settings_file(text, path.string(), &result.record, &result.error)) result.status = Status::kInvalid;
  return result;
}

bool SettingsStore::Update(const std::string& module, const std::function<void(BMessage&)>& change,
                           std::string* error) const {
  const fs::path path = PathFor(module);
  if (path.empty()) {
    *error = NoFile(module);
    return false;
  }
  if (!ensure_dir(fDir, error)) return false;
  const fs::path lockPath = fDir / (module + ".lock");
  FileLock lock(lockPath);
  if (!lock.ok()) {
    *error = "cannot lock " + lockPath.string() + ": " + errno_text();
    return false;
  }
  LoadResult current = Load(module);
  if (current.status == Status::kInvalid || current.status == Status::kError) {
    *error = current.error + " (the file is left as it is)";
    return false;
  }
  remove_stale_temporaries(path);
  // A record that stays as it was is not written again: a random run that
  // switches often would rewrite (and sync) the same file at every switch.
  const std::string before =
      current.status == Status::kLoaded ? format_settings_file(module, current.record) : std::string();
  change(current.record);
  if (current.status == Status::kLoaded && format_settings_file(module, current.record) == before) return true;
  return write_store_file(path, module, current.record, error);
}

bool SettingsStore::Save(const std::string& module, const BMessage& record,
                         std::string* error) const {
  return Update(module, [&](BMessage& stored) { stored = record; }, error);
}

bool SettingsStore::Reset(const std::string& module, std::string* error) const {
  const fs::path path = PathFor(module);
  if (path.empty()) {
    if (fDir.empty()) return true;  // nothing can be stored
    *error = NoFile(module);
    return false;
  }
  std::error_code ec;
  if (!fs::exists(fDir, ec)) return true;
  FileLock lock(fDir / (module + ".lock"));
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
    *error = "cannot delete " + path.string() + ": " + errno_text();
    return false;
  }
  // Nothing of the module is left to guard.
  lock.Remove();
  return true;
}

}  // namespace umbra
