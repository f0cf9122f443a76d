#include "settings/SettingsStore.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include <toml++/toml.h>

namespace fs = std::filesystem;

namespace umbra {

namespace {

constexpr int64_t kFormatVersion = 1;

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

std::string hex_bytes(const void* data, ssize_t size) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  const auto* bytes = static_cast<const uint8*>(data);
  for (ssize_t i = 0; i < size; ++i) {
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
  }
  return out;
}

bool parse_hex_bytes(const std::string& text, std::vector<uint8>* out) {
  if (text.size() % 2 != 0) return false;
  out->clear();
  for (size_t i = 0; i < text.size(); i += 2) {
    unsigned value = 0;
    for (size_t k = i; k < i + 2; ++k) {
      const char c = text[k];
      value <<= 4;
      if (c >= '0' && c <= '9') value |= static_cast<unsigned>(c - '0');
      else if (c >= 'a' && c <= 'f') value |= static_cast<unsigned>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') value |= static_cast<unsigned>(c - 'A' + 10);
      else return false;
    }
    out->push_back(static_cast<uint8>(value));
  }
  return true;
}

std::string type_code_hex(type_code t) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08" PRIx32, t);
  return buf;
}

// One field of a record as a TOML table {name, type, value}; fields with
// several values keep only the first, the one modules read.
toml::table field_table(const BMessage& record, const char* name, type_code type) {
  toml::table t;
  t.insert("name", name);
  switch (type) {
    case B_INT32_TYPE: {
      int32 v = 0;
      record.FindInt32(name, &v);
      t.insert("type", "int32");
      t.insert("value", static_cast<int64_t>(v));
      break;
    }
    case B_BOOL_TYPE: {
      bool v = false;
      record.FindBool(name, &v);
      t.insert("type", "bool");
      t.insert("value", v);
      break;
    }
    case B_FLOAT_TYPE: {
      float v = 0;
      record.FindFloat(name, &v);
      t.insert("type", "float");
      t.insert("value", static_cast<double>(v));
      break;
    }
    case B_DOUBLE_TYPE: {
      double v = 0;
      record.FindDouble(name, &v);
      t.insert("type", "double");
      t.insert("value", v);
      break;
    }
    default: {
      const void* data = nullptr;
      ssize_t size = 0;
      record.FindData(name, type, &data, &size);
      if (type == B_RGB_COLOR_TYPE && size == 4) {
        t.insert("type", "color");
        t.insert("value", "#" + hex_bytes(data, size));
      } else {
        t.insert("type", "data:" + type_code_hex(type));
        t.insert("value", hex_bytes(data, size));
      }
      break;
    }
  }
  return t;
}

std::string where(const std::string& source, const toml::node& node) {
  return source + ":" + std::to_string(node.source().begin.line) + ": ";
}

bool add_field(const toml::table& t, const std::string& source, BMessage* record,
               std::string* error) {
  const auto* name = t.get_as<std::string>("name");
  const auto* type = t.get_as<std::string>("type");
  const toml::node* value = t.get("value");
  if (!name || !type || !value) {
    *error = where(source, t) + "a field needs a name, a type and a value";
    return false;
  }
  const std::string& n = name->get();
  const std::string& ty = type->get();
  if (n.empty() || n.find('\0') != std::string::npos) {
    *error = where(source, *name) + "empty field name";
    return false;
  }
  if (record->GetInfo(n.c_str(), nullptr) == B_OK) {
    *error = where(source, *name) + "field \"" + n + "\" appears twice";
    return false;
  }
  auto bad = [&](const char* what) {
    *error = where(source, *value) + "field \"" + n + "\": " + what;
    return false;
  };
  status_t s = B_OK;
  if (ty == "int32") {
    const auto* v = value->as_integer();
    if (!v) return bad("value is not an integer");
    if (v->get() < INT32_MIN || v->get() > INT32_MAX) return bad("value is out of the int32 range");
    s = record->AddInt32(n.c_str(), static_cast<int32>(v->get()));
  } else if (ty == "bool") {
    const auto* v = value->as_boolean();
    if (!v) return bad("value is not true or false");
    s = record->AddBool(n.c_str(), v->get());
  } else if (ty == "float" || ty == "double") {
    double d;
    if (const auto* f = value->as_floating_point()) d = f->get();
    else if (const auto* i = value->as_integer()) d = static_cast<double>(i->get());
    else return bad("value is not a number");
    s = ty == "float" ? record->AddFloat(n.c_str(), static_cast<float>(d))
                      : record->AddDouble(n.c_str(), d);
  } else if (ty == "color") {
    const auto* v = value->as_string();
    std::vector<uint8> bytes;
    if (!v || v->get().size() != 9 || v->get()[0] != '#' ||
        !parse_hex_bytes(v->get().substr(1), &bytes))
      return bad("a colour is written \"#rrggbbaa\"");
    s = record->AddData(n.c_str(), B_RGB_COLOR_TYPE, bytes.data(), 4, true, 1);
  } else if (ty.rfind("data:", 0) == 0 && ty.size() == 13) {
    std::vector<uint8> code;
    const auto* v = value->as_string();
    std::vector<uint8> bytes;
    if (!parse_hex_bytes(ty.substr(5), &code)) return bad("bad type code");
    if (!v || !parse_hex_bytes(v->get(), &bytes)) return bad("data is written as hex bytes");
    const type_code tc = (type_code{code[0]} << 24) | (type_code{code[1]} << 16) |
                         (type_code{code[2]} << 8) | code[3];
    if (tc == B_ANY_TYPE) return bad("bad type code");
    s = record->AddData(n.c_str(), tc, bytes.data(), static_cast<ssize_t>(bytes.size()), false);
  } else {
    *error = where(source, *type) + "unknown type \"" + ty + "\"";
    return false;
  }
  if (s != B_OK) return bad("cannot be stored");
  return true;
}

// Holds an exclusive lock on the module's lock file while it lives.
class FileLock {
 public:
  explicit FileLock(const fs::path& path) {
    fFd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fFd >= 0) {
      while (::flock(fFd, LOCK_EX) != 0 && errno == EINTR) {
      }
    }
  }
  ~FileLock() {
    if (fFd >= 0) ::close(fFd);
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool ok() const { return fFd >= 0; }

 private:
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

// A writer killed between creating its temporary file and renaming it
// leaves the file behind. Temporary files are only written under the
// module's lock, so whoever holds it may delete any that are left.
void remove_stale_temporaries(const fs::path& path) {
  const std::string prefix = path.filename().string() + ".tmp.";
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(path.parent_path(), ec)) {
    if (entry.path().filename().string().rfind(prefix, 0) != 0) continue;
    std::error_code ignored;
    fs::remove(entry.path(), ignored);
  }
}

}  // namespace

fs::path default_config_dir() {
  if (const char* d = std::getenv("UMBRA_CONFIG_DIR"); d && *d) return d;
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x) return fs::path(x) / "umbra";
  const char* home = std::getenv("HOME");
  if (!home || !*home) {
    if (const passwd* pw = getpwuid(getuid())) home = pw->pw_dir;
  }
  return fs::path(home ? home : ".") / ".config" / "umbra";
}

std::string format_settings_file(const std::string& module, const BMessage& record) {
  toml::array fields;
  const char* name = nullptr;
  type_code type = 0;
  for (int32 i = 0; record.GetInfo(B_ANY_TYPE, i, &name, &type) == B_OK; ++i)
    fields.push_back(field_table(record, name, type));
  toml::table root;
  root.insert("format", kFormatVersion);
  root.insert("module", module);
  root.insert("field", std::move(fields));
  std::ostringstream out;
  out << "# Settings of the Umbra module " << module << ", kept by umbra.\n"
      << "# Each field: name, type (int32, bool, float, double, color, data:<code>), value.\n\n"
      << toml::toml_formatter(root) << "\n";
  return out.str();
}

bool parse_settings_file(const std::string& text, const std::string& source, BMessage* record,
                         std::string* error) {
  record->MakeEmpty();
  toml::table root;
  try {
    root = toml::parse(text, source);
  } catch (const toml::parse_error& e) {
    *error = source + ":" + std::to_string(e.source().begin.line) + ": " +
             std::string(e.description());
    return false;
  }
  if (const toml::node* f = root.get("format")) {
    const auto* v = f->as_integer();
    if (!v || v->get() != kFormatVersion) {
      *error = where(source, *f) + "unknown format (this umbra reads format 1)";
      return false;
    }
  }
  const toml::node* fields = root.get("field");
  if (!fields) return true;
  const toml::array* list = fields->as_array();
  if (!list) {
    *error = where(source, *fields) + "\"field\" must be a list of [[field]] tables";
    return false;
  }
  for (const toml::node& item : *list) {
    const toml::table* t = item.as_table();
    if (!t) {
      *error = where(source, item) + "\"field\" must be a list of [[field]] tables";
      return false;
    }
    if (!add_field(*t, source, record, error)) return false;
  }
  return true;
}

fs::path SettingsStore::PathFor(const std::string& module) const {
  if (!valid_module_name(module)) return {};
  return fDir / (module + ".toml");
}

SettingsStore::LoadResult SettingsStore::Load(const std::string& module) const {
  LoadResult result;
  const fs::path path = PathFor(module);
  if (path.empty()) {
    result.status = Status::kError;
    result.error = "\"" + module + "\" cannot name a settings file";
    return result;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    // No file, or no folder that could hold one: nothing is stored.
    if (errno == ENOENT || errno == ENOTDIR) return result;
    result.status = Status::kError;
    result.error = path.string() + ": " + errno_text();
    return result;
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) {
    result.status = Status::kError;
    result.error = path.string() + ": read error";
    return result;
  }
  if (!parse_settings_file(text.str(), path.string(), &result.record, &result.error)) {
    result.status = Status::kInvalid;
    result.record.MakeEmpty();
    return result;
  }
  result.status = Status::kLoaded;
  return result;
}

bool SettingsStore::WriteLocked(const fs::path& path, const std::string& module,
                                const BMessage& record, std::string* error) const {
  const std::string text = format_settings_file(module, record);
  const fs::path temp = path.string() + ".tmp." + std::to_string(::getpid());
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    *error = "cannot write " + temp.string() + ": " + errno_text();
    return false;
  }
  size_t done = 0;
  bool ok = true;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    done += static_cast<size_t>(n);
  }
  // The data must be on disk before the rename makes it the record.
  if (ok && ::fsync(fd) != 0) ok = false;
  const int saved = errno;
  ::close(fd);
  if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
    if (ok) *error = "cannot replace " + path.string() + ": " + errno_text();
    else *error = "cannot write " + temp.string() + ": " + std::strerror(saved);
    ::unlink(temp.c_str());
    return false;
  }
  // Make the rename itself durable.
  const int dfd = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

bool SettingsStore::Update(const std::string& module, const std::function<void(BMessage&)>& change,
                           std::string* error) const {
  const fs::path path = PathFor(module);
  if (path.empty()) {
    *error = "\"" + module + "\" cannot name a settings file";
    return false;
  }
  if (!ensure_dir(fDir, error)) return false;
  FileLock lock(fDir / (module + ".lock"));
  if (!lock.ok()) {
    *error = "cannot lock " + (fDir / (module + ".lock")).string() + ": " + errno_text();
    return false;
  }
  remove_stale_temporaries(path);
  LoadResult current = Load(module);
  if (current.status == Status::kInvalid || current.status == Status::kError) {
    *error = current.error + " (the file is left as it is)";
    return false;
  }
  // A record that stays as it was is not written again: a random run that
  // switches often would rewrite (and sync) the same file at every switch.
  const std::string before =
      current.status == Status::kLoaded ? format_settings_file(module, current.record) : std::string();
  change(current.record);
  if (current.status == Status::kLoaded && format_settings_file(module, current.record) == before) return true;
  return WriteLocked(path, module, current.record, error);
}

bool SettingsStore::Save(const std::string& module, const BMessage& record,
                         std::string* error) const {
  return Update(module, [&](BMessage& stored) { stored = record; }, error);
}

bool SettingsStore::Reset(const std::string& module, std::string* error) const {
  const fs::path path = PathFor(module);
  if (path.empty()) {
    *error = "\"" + module + "\" cannot name a settings file";
    return false;
  }
  std::error_code ec;
  if (!fs::exists(fDir, ec)) return true;
  FileLock lock(fDir / (module + ".lock"));
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
    *error = "cannot delete " + path.string() + ": " + errno_text();
    return false;
  }
  return true;
}

}  // namespace umbra
