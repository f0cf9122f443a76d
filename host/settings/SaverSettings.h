// The screen saver service's settings: one human-readable file (saver.toml)
// in the settings store's folder, written atomically, never overwritten when
// it does not parse.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace umbra {

// Milliseconds; every time of the settings is one.
using Millis = int64_t;

// "2s", "10m", "1h", "1.5s", "250ms"; nothing for text without a unit, a
// negative or non-finite number.
std::optional<Millis> parse_duration(const std::string& text);
// The shortest form that reads back the same: "10m", "90s", "1.5s", "0s".
std::string format_duration(Millis ms);

struct SaverSettings {
  Millis timeout = 10 * 60 * 1000;  // no input this long activates
  // Module names, shown one after another; empty for every randomizable one.
  std::vector<std::string> modules;
  Millis cycle = 5 * 60 * 1000;     // the next module after this long; 0 never
  Millis blankAfter = 0;            // a black screen (and DPMS off) this long after activation; 0 never
  Millis lockAfter = 0;             // lock_command this long after activation; 0 never
  std::string lockCommand = "loginctl lock-session";
  Millis fade = 1000;               // kept for the hand-over between screens

  bool operator==(const SaverSettings&) const = default;
};

// The keys, in the order the file and --settings show them.
const std::vector<std::string>& saver_setting_keys();

// Sets one key from its text form. False with a one-line reason (naming the
// key and what it accepts) when the key is unknown or the value out of range;
// the settings are then left as they were. Module names are checked only for
// their form here (the service and --set look them up).
bool set_saver_setting(SaverSettings* settings, const std::string& key, const std::string& value,
                       std::string* error);
// What a time key accepts, as its error says it: "1s to 1d", "0 (never) or
// 1s to 7d"; empty for a key that is no time.
std::string saver_time_range(const std::string& key);
// The text form of one key, as set_saver_setting reads it back.
std::string saver_setting_text(const SaverSettings& settings, const std::string& key);

// The file's text.
std::string format_saver_settings(const SaverSettings& settings);

struct SaverSettingsFile {
  SaverSettings settings;  // the defaults where the file says nothing usable
  bool exists = false;
  // The file does not parse as a whole: every setting is a default and the
  // file must not be overwritten.
  bool damaged = false;
  // "<path>:<line>: <what>", one a problem: a damaged file, an unknown key,
  // a value out of range (that key keeps its default).
  std::vector<std::string> problems;
};

SaverSettingsFile parse_saver_settings(const std::string& text, const std::string& source);

// <dir>/saver.toml.
std::filesystem::path saver_settings_path(const std::filesystem::path& dir);
SaverSettingsFile load_saver_settings(const std::filesystem::path& dir);

// Reads, changes and writes the file under a lock, so that two writers lose
// neither change. Refuses (with the reason) when the file is damaged or a
// value is bad: nothing is written then. Each change is "KEY=VALUE".
bool update_saver_settings(const std::filesystem::path& dir, const std::vector<std::string>& changes,
                           std::string* error);

}  // namespace umbra
