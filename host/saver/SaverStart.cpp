/*
 * Turns the saver's start with the desktop session on and off, and returns text that tells the
 * user what changed. Two ways of starting exist: a systemd user unit, and an autostart entry in
 * the configuration folder. Enabling asks systemctl whether the user manager runs the graphical
 * session, sets up the way that fits and takes the other away, so that the saver is not started
 * twice. Disabling clears both. State is read afresh from systemctl and the file system on each
 * call, and failures of the changing steps leave as exceptions.
 */
#include "saver/SaverStart.h"

#include <glib.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "base/AtomicFile.h"
#include "base/HostError.h"
#include "base/ProgramPlace.h"

namespace fs = std::filesystem;

namespace umbra {

namespace {

// An empty or relative value counts as unset, so no path is built that depends on the working
// directory. The result points into the environment and is not to be freed.
const char* absolute_variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] == '/' ? value : nullptr;
}

// Tries XDG_CONFIG_HOME, then HOME, then the password database. Only the first is used as it
// stands; a home folder gets .config appended, so HOME=/home/u gives /home/u/.config.
fs::path config_home() {
  if (const char* x = absolute_variable("XDG_CONFIG_HOME")) return x;
  const char* home = absolute_variable("HOME");
  if (home == nullptr) {
    const passwd* pw = getpwuid(getuid());
    // pw_dir lies in storage that a later getpwuid may overwrite; it is copied into a path before
    // this function returns.
    if (pw != nullptr && pw->pw_dir != nullptr && pw->pw_dir[0] == '/') home = pw->pw_dir;
  }
  if (home == nullptr) throw failure("cannot tell the user's configuration folder: HOME is not set");
  return fs::path(home) / ".config";
}

fs::path autostart_entry() { return config_home() / "autostart" / kSaverAutostartEntry; }

struct Ran {
  bool started = false;  // false: no systemctl
  int status = -1;
  std::string err;
};

// `systemctl --user ARGS...`, found on PATH.
Ran systemctl(const std::vector<std::string>& args) {
  // The array borrows the strings of args, which outlive the blocking call below, and must end
  // with a null pointer.
  std::vector<gchar*> argv{const_cast<gchar*>("systemctl"), const_cast<gchar*>("--user")};
  for (const std::string& a : args) argv.push_back(const_cast<gchar*>(a.c_str()));
  argv.push_back(nullptr);
  gchar* err = nullptr;
  gint wait = 0;
  Ran ran;
  ran.started = g_spawn_sync(nullptr, argv.data(), nullptr,
                             static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL), nullptr,
                             nullptr, nullptr, &err, &wait, nullptr);
  if (ran.started) {
    // A process ended by a signal has no exit status; -1 keeps it from passing for success.
    ran.status = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
    ran.err = err != nullptr ? err : "";
    while (!ran.err.empty() && (ran.err.back() == '\n' || ran.err.back() == ' ')) ran.err.pop_back();
  }
  g_free(err);
  return ran;
}

// False also when systemctl cannot be run, which sends enabling down the autostart path.
bool user_manager_runs_session() {
  const Ran ran = systemctl({"is-active", "--quiet", "graphical-session.target"});
  return ran.started && ran.status == 0;
}

bool unit_enabled() {
  const Ran ran = systemctl({"is-enabled", "--quiet", kSaverUnit});
  return ran.started && ran.status == 0;
}

// For steps that must succeed, unlike the queries above: throws with the command and the first
// line of its error output.
void run_systemctl(const std::vector<std::string>& args) {
  const Ran ran = systemctl(args);
  std::string command = "systemctl --user";
  for (const std::string& a : args) command += " " + a;
  if (!ran.started) throw failure(command + ": systemctl cannot be run");
  if (ran.status != 0)
    throw failure(command + " failed" + (ran.err.empty() ? std::string() : ": " + ran.err.substr(0, ran.err.find('\n'))));
}

// The program as an Exec= or TryExec= value: quoted where it holds
// anything but plain path characters, '%' doubled.
std::string exec_word(const std::string& path) {
  bool plain = true;
  for (char c : path)
    if (!g_ascii_isalnum(c) && std::string("/._+-").find(c) == std::string::npos) plain = false;
  if (plain) return path;
  // For example, /opt/my app/5%/umbra becomes "/opt/my app/5%%/umbra", quotes included.
  std::string word = "\"";
  for (char c : path) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') word += '\\';
    if (c == '%') word += '%';
    word += c;
  }
  return word + "\"";
}

void write_autostart_entry(const fs::path& entry) {
  const fs::path program = program_file();
  if (program.empty()) throw failure("cannot tell where this umbra program is");
  std::error_code ec;
  fs::create_directories(entry.parent_path(), ec);
  if (ec) throw failure("cannot make " + entry.parent_path().string() + ": " + ec.message());
  // The Exec value's own escapes: backslashes are doubled once more in a
  // desktop file's string.
  std::string exec = exec_word(program.string());
  // A $ in the path is \$ after exec_word and \\$ here; reading the string and then the Exec value
  // takes off one layer each.
  std::string escaped;
  for (char c : exec) escaped += (c == '\\') ? std::string("\\\\") : std::string(1, c);
  AtomicFile file(entry);
  std::fprintf(file.stream(),
               "[Desktop Entry]\n"
               "Type=Application\n"
               "Name=Umbra screen saver\n"
               "Comment=Shows Umbra's modules when the desktop is idle\n"
               "TryExec=%s\n"
               "Exec=%s saver %s\n"
               "NoDisplay=true\n"
               "X-GNOME-HiddenUnderSystemd=true\n"
               "X-systemd-skip=true\n"
               "X-GNOME-Autostart-Phase=Applications\n",
               program.string().c_str(), escaped.c_str(), kFromSessionOption);
  file.Commit();
}

// A missing entry is no error: fs::remove then returns false with ec clear, and callers use the
// result to report only real removals.
bool remove_autostart_entry(const fs::path& entry) {
  std::error_code ec;
  const bool removed = fs::remove(entry, ec);
  if (ec) throw failure("cannot remove " + entry.string() + ": " + ec.message());
  return removed;
}

}  // namespace

std::string enable_saver_start() {
  // Worked out first, so that an unknown configuration folder throws before systemctl has changed
  // anything.
  const fs::path entry = autostart_entry();
  if (user_manager_runs_session()) {
    run_systemctl({"enable", "--now", kSaverUnit});
    std::string text = "enabled the systemd user unit " + std::string(kSaverUnit) +
                       ": the saver runs now and with every graphical session\n";
    // Removed only once the unit is enabled; if that throws, an existing entry stays.
    if (remove_autostart_entry(entry)) text += "removed the autostart entry " + entry.string() + "\n";
    return text;
  }
  std::string text;
  if (unit_enabled()) {
    // Without --now, a saver the unit is already running is left alone; only later starts are
    // affected.
    run_systemctl({"disable", kSaverUnit});
    text += "disabled the systemd user unit " + std::string(kSaverUnit) + "\n";
  }
  write_autostart_entry(entry);
  return text + "wrote the autostart entry " + entry.string() + ": the saver starts with the next session\n";
}

std::string disable_saver_start() {
  std::string text;
  if (unit_enabled()) {
    // Here --now also stops the running unit.
    run_systemctl({"disable", "--now", kSaverUnit});
    text += "disabled the systemd user unit " + std::string(kSaverUnit) + "\n";
  }
  const fs::path entry = autostart_entry();
  if (remove_autostart_entry(entry)) text += "removed the autostart entry " + entry.string() + "\n";
  return text.empty() ? "the saver was not enabled: no user unit, no autostart entry\n" : text;
}

}  // namespace umbra
