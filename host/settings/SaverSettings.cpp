/*
 * Turns the saver's settings into text and back, and reads and rewrites the file that holds them.
 * A value in text form, from the command line or from the file, goes through set_saver_setting,
 * which looks the times up in kTimeKeys and has branches of its own for modules and lock_command;
 * saver_setting_text is the way back. parse_saver_settings starts from the defaults and gathers
 * problems instead of failing. update_saver_settings loads, changes and writes under one FileLock,
 * and a file marked damaged stops it before anything is written.
 */
#include "settings/SaverSettings.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <toml++/toml.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <sstream>

#include "base/AtomicFile.h"
#include "base/HostError.h"
#include "settings/SettingsStore.h"

namespace fs = std::filesystem;

namespace umbra {

namespace {

constexpr Millis kSecond = 1000, kMinute = 60 * kSecond, kHour = 60 * kMinute, kDay = 24 * kHour;

// One row per time setting; the member pointer lets set_saver_setting and saver_setting_text treat
// the times alike. A row with zeroAllowed and a low above 0 needs zeroMeans, because range_text
// builds a string from it.
struct TimeKey {
  const char* key;
  Millis SaverSettings::*field;
  Millis low;   // the least value but 0
  Millis high;
  bool zeroAllowed;
  const char* zeroMeans;
};

// The ranges keep every time a person could mean and none that would
// overflow a timer or make the saver flicker.
const TimeKey kTimeKeys[] = {
    {"timeout", &SaverSettings::timeout, kSecond, kDay, false, nullptr},
    {"cycle", &SaverSettings::cycle, kSecond, kDay, true, "never"},
    {"blank_after", &SaverSettings::blankAfter, kSecond, 7 * kDay, true, "never"},
    {"lock_after", &SaverSettings::lockAfter, kSecond, 7 * kDay, true, "never"},
    {"fade", &SaverSettings::fade, 0, 10 * kSecond, true, "none"},
};

const TimeKey* time_key(const std::string& key) {
  for (const TimeKey& k : kTimeKeys)
    if (key == k.key) return &k;
  return nullptr;
}

// Gives "0 (never) or 1s to 1d" for cycle and "1s to 1d" for timeout. The range of fade starts at
// 0 and so takes in zero by itself: "0s to 10s".
std::string range_text(const TimeKey& k) {
  std::string text = format_duration(k.low == 0 ? 0 : k.low) + " to " + format_duration(k.high);
  if (k.zeroAllowed && k.low > 0) text = "0 (" + std::string(k.zeroMeans) + ") or " + text;
  return text;
}

// Commas, blanks and quotes are refused, so the list that saver_setting_text joins with commas
// splits back into the same names.
bool valid_module_word(const std::string& name) {
  if (name.empty() || name.size() > 200) return false;
  for (char c : name) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                    c == '-' || c == '.';
    if (!ok) return false;
  }
  return true;
}

std::string trim(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// Holds an exclusive lock on a file while it lives.
class FileLock {
 public:
  explicit FileLock(const fs::path& path) {
    // flock binds to the opened file, not to its name, so a lock on saver.toml itself would not
    // carry over to a file put in its place. O_CLOEXEC keeps the descriptor, and the lock with it,
    // out of programs executed meanwhile.
    fFd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fFd >= 0) {
      // Waits while another process holds the lock; a signal can end the wait early with EINTR,
      // and then it is taken up again.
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

}  // namespace

// Splits at the first character that is neither digit nor dot: "1.5s" becomes "1.5" and "s", so
// 1.5 * 1000 = 1500. A sign or a leading blank leaves no number and is refused; a blank before the
// unit makes the unit unknown.
std::optional<Millis> parse_duration(const std::string& text) {
  size_t unitAt = 0;
  while (unitAt < text.size() && ((text[unitAt] >= '0' && text[unitAt] <= '9') || text[unitAt] == '.')) ++unitAt;
  if (unitAt == 0 || unitAt == text.size()) return std::nullopt;
  const std::string number = text.substr(0, unitAt), unit = text.substr(unitAt);
  if (number.front() == '.' || number.back() == '.' || number.find('.') != number.rfind('.')) return std::nullopt;
  double scale = 0;
  if (unit == "ms") scale = 1;
  else if (unit == "s") scale = kSecond;
  else if (unit == "m" || unit == "min") scale = kMinute;
  else if (unit == "h") scale = kHour;
  else if (unit == "d") scale = kDay;
  else return std::nullopt;
  const double value = std::strtod(number.c_str(), nullptr) * scale;
  // Beyond a year nothing is meant; the ranges of the keys are far smaller.
  if (!std::isfinite(value) || value > 366.0 * kDay) return std::nullopt;
  // Rounds to the nearest millisecond: "0.0016s" gives 2. The bound is tested first because
  // llround has no defined result for a number its type cannot hold.
  return static_cast<Millis>(std::llround(value));
}

std::string format_duration(Millis ms) {
  if (ms == 0) return "0s";
  if (ms % kDay == 0) return std::to_string(ms / kDay) + "d";
  if (ms % kHour == 0) return std::to_string(ms / kHour) + "h";
  if (ms % kMinute == 0) return std::to_string(ms / kMinute) + "m";
  if (ms % kSecond == 0) return std::to_string(ms / kSecond) + "s";
  if (ms < kSecond) return std::to_string(ms) + "ms";
  // Adding 1000 keeps the leading zeros of the fraction: 1050 ms gives "1" and "050", then
  // "1.05s". The remainder is not 0 here, so the loop stops at a digit before it reaches the
  // point.
  std::string text = std::to_string(ms / kSecond) + "." + std::to_string(1000 + ms % kSecond).substr(1);
  while (text.back() == '0') text.pop_back();
  return text + "s";
}

const std::vector<std::string>& saver_setting_keys() {
  // A new key needs a row in kTimeKeys or a branch in both set_saver_setting and
  // saver_setting_text; listed here alone, it would be written to the file with an empty value.
  static const std::vector<std::string> keys = {"timeout",    "modules",      "cycle", "blank_after",
                                                "lock_after", "lock_command", "fade"};
  return keys;
}

bool set_saver_setting(SaverSettings* settings, const std::string& key, const std::string& value,
                       std::string* error) {
  if (const TimeKey* k = time_key(key)) {
    const std::optional<Millis> ms = parse_duration(value);
    // Zero is judged apart from the range: "0s" passes for cycle although its low is 1s, and fails
    // for timeout. "500ms" and "25h" both fail for cycle.
    if (!ms || (*ms == 0 && !k->zeroAllowed) || (*ms != 0 && (*ms < k->low || *ms > k->high))) {
      *error = "bad " + key + " \"" + value + "\": expected a time with its unit (2s, 10m, 1h), " + range_text(*k);
      return false;
    }
    settings->*(k->field) = *ms;
    return true;
  }
  if (key == "modules") {
    std::vector<std::string> names;
    const std::string all = trim(value);
    if (all != "random") {
      std::stringstream in(all);
      std::string name;
      // An empty word between commas fails the check, so "a,,b" is refused, while getline yields
      // no word after a last comma and "a," reads as one name. Names stay empty only when the
      // whole text is blank.
      while (std::getline(in, name, ',')) {
        name = trim(name);
        if (!valid_module_word(name)) {
          *error = "bad modules \"" + value + "\": expected random or a comma-separated list of module names";
          return false;
        }
        names.push_back(name);
      }
      if (names.empty()) {
        *error = "bad modules \"\": expected random or a comma-separated list of module names";
        return false;
      }
    }
    settings->modules = std::move(names);
    return true;
  }
  if (key == "lock_command") {
    if (trim(value).empty()) {
      *error = "bad lock_command: expected a command line (default: loginctl lock-session)";
      return false;
    }
    settings->lockCommand = trim(value);
    return true;
  }
  std::string keys;
  for (const std::string& k : saver_setting_keys()) keys += (keys.empty() ? "" : ", ") + k;
  *error = "unknown saver setting \"" + key + "\" (the keys: " + keys + ")";
  return false;
}

std::string saver_time_range(const std::string& key) {
  const TimeKey* k = time_key(key);
  return k ? range_text(*k) : std::string();
}

std::string saver_setting_text(const SaverSettings& settings, const std::string& key) {
  if (const TimeKey* k = time_key(key)) return format_duration(settings.*(k->field));
  if (key == "modules") {
    if (settings.modules.empty()) return "random";
    std::string text;
    for (const std::string& m : settings.modules) text += (text.empty() ? "" : ",") + m;
    return text;
  }
  if (key == "lock_command") return settings.lockCommand;
  return "";
}

std::string format_saver_settings(const SaverSettings& settings) {
  std::ostringstream out;
  out << "# umbra saver: times with their unit (2s, 10m, 1h; 0s is never); modules is random or\n"
         "# a comma-separated list of module names.\n";
  // In the keys' own order, each value quoted the TOML way.
  for (const std::string& key : saver_setting_keys())
    out << key << " = " << toml::value<std::string>(saver_setting_text(settings, key)) << "\n";
  return out.str();
}

SaverSettingsFile parse_saver_settings(const std::string& text, const std::string& source) {
  SaverSettingsFile file;
  file.exists = true;
  toml::table root;
  try {
    root = toml::parse(text, source);
  } catch (const toml::parse_error& e) {
    // Set so that update_saver_settings leaves the file alone: writing the defaults back would
    // lose what the user wrote.
    file.damaged = true;
    file.problems.push_back(source + ":" + std::to_string(e.source().begin.line) + ": " +
                            std::string(e.description()) + " (every saver setting is its default)");
    return file;
  }
  // The table keeps its keys sorted; the problems are told in the file's order.
  std::vector<std::pair<uint32_t, std::string>> problems;
  auto problem = [&problems](const toml::node& node, std::string text) {
    problems.emplace_back(node.source().begin.line, std::move(text));
  };
  for (const auto& [name, node] : root) {
    const std::string key(name.str());
    const std::string where = source + ":" + std::to_string(node.source().begin.line) + ": ";
    std::string value, error;
    if (const auto* s = node.as_string()) {
      value = s->get();
    } else if (const auto* a = node.as_array(); a && key == "modules") {
      // A list written as TOML's own array reads as well.
      for (const toml::node& item : *a) {
        // An item that is no text becomes "?", which no module name may contain, so the whole list
        // is refused with the usual message.
        const auto* entry = item.as_string();
        value += (value.empty() ? "" : ",") + (entry ? entry->get() : std::string("?"));
      }
    } else {
      problem(node, where + key + " must be a quoted text such as \"10m\" (the default is used)");
      continue;
    }
    // A refused value leaves the field as it was, here the default. An unknown key has no default,
    // so its message goes without that remark.
    if (!set_saver_setting(&file.settings, key, value, &error)) {
      problem(node, where + error + (time_key(key) || key == "modules" || key == "lock_command"
                                         ? " (the default is used)"
                                         : ""));
    }
  }
  std::stable_sort(problems.begin(), problems.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& [line, text] : problems) file.problems.push_back(std::move(text));
  return file;
}

fs::path saver_settings_path(const fs::path& dir) { return dir / "saver.toml"; }

SaverSettingsFile load_saver_settings(const fs::path& dir) {
  const fs::path path = saver_settings_path(dir);
  // The store's own reader: a FIFO, a device, a folder or a huge file in
  // its place is refused at once instead of hanging or filling memory.
  std::string text, error;
  switch (SettingsStore::ReadFile(path, &text, &error)) {
    case SettingsStore::Status::kMissing:
      // A missing file is not damaged, so an update may create it; a file that is there but cannot
      // be read counts as damaged below.
      return {};
    case SettingsStore::Status::kLoaded:
      return parse_saver_settings(text, path.string());
    default: {
      SaverSettingsFile file;
      file.exists = file.damaged = true;
      file.problems.push_back(error + " (every saver setting is its default)");
      return file;
    }
  }
}

bool update_saver_settings(const fs::path& dir, const std::vector<std::string>& changes, std::string* error) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) {
    *error = "cannot create " + dir.string() + ": " + ec.message();
    return false;
  }
  const fs::path lockPath = dir / "saver.toml.lock";
  FileLock lock(lockPath);
  if (!lock.ok()) {
    *error = "cannot lock " + lockPath.string() + ": " + std::strerror(errno);
    return false;
  }
  // Loaded only once the lock is held: read earlier, the settings could lack a change another
  // writer was just saving, and writing them would undo it.
  SaverSettingsFile file = load_saver_settings(dir);
  if (file.damaged) {
    *error = file.problems.front() + "; the file is left as it is";
    return false;
  }
  for (const std::string& change : changes) {
    // Only the first '=' divides, so a lock_command may hold more of them. The changes go to the
    // copy in memory, in order, and a bad one returns before the file is opened for writing.
    const size_t eq = change.find('=');
    if (eq == std::string::npos) {
      *error = "bad --set \"" + change + "\": expected KEY=VALUE";
      return false;
    }
    if (!set_saver_setting(&file.settings, trim(change.substr(0, eq)), change.substr(eq + 1), error)) return false;
  }
  try {
    AtomicFile out(saver_settings_path(dir));
    const std::string text = format_saver_settings(file.settings);
    if (std::fwrite(text.data(), 1, text.size(), out.stream()) != text.size()) {
      *error = "cannot write " + saver_settings_path(dir).string();
      return false;
    }
    out.Commit();
  } catch (const HostError& e) {
    *error = e.what();
    return false;
  }
  return true;
}

}  // namespace umbra
