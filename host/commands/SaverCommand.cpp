#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "base/HostError.h"
#include "commands/Command.h"
#include "live/drivers/LiveDrivers.h"
#include "plugin/ModuleLookup.h"
#include "saver/Locker.h"
#include "saver/SaverBus.h"
#include "saver/SaverClient.h"
#include "saver/SaverService.h"
#include "saver/SaverStart.h"
#include "settings/SaverSettings.h"
#include "settings/SettingsStore.h"

namespace umbra {

namespace {

// `umbra saver --set`: each value checked (modules by looking them up)
// before the file is touched.
int set_saver_settings(const std::vector<std::string>& sets) {
  SaverSettings scratch;
  for (const std::string& set : sets) {
    const size_t eq = set.find('=');
    if (eq == std::string::npos) throw usage_error("bad --set \"" + set + "\": expected KEY=VALUE");
    const std::string key = set.substr(0, eq);
    std::string error;
    if (!set_saver_setting(&scratch, key, set.substr(eq + 1), &error)) throw usage_error(error);
    // Looked for as every other value is checked; the service looks again
    // as it starts (its PATH may differ).
    if (key == "lock_command") {
      const std::string problem = Locker::CommandProblem(scratch.lockCommand);
      if (!problem.empty()) throw usage_error("bad lock_command \"" + scratch.lockCommand + "\": " + problem);
    }
    if (key == "modules") {
      for (const std::string& name : scratch.modules) {
        try {
          find_module(name);
        } catch (const HostError& e) {
          throw usage_error(std::string("bad modules: ") + e.what());
        }
      }
    }
  }
  std::string error;
  if (!update_saver_settings(default_config_dir(), sets, &error)) throw failure(error);
  return 0;
}

// Prints a line for every key even when the file has problems; a damaged file shows only in the
// messages and in the exit status of 1.
int show_saver_settings() {
  const SaverSettingsFile file = load_saver_settings(default_config_dir());
  for (const std::string& problem : file.problems) std::fprintf(stderr, "umbra: %s\n", problem.c_str());
  std::fflush(stderr);
  for (const std::string& key : saver_setting_keys())
    std::printf("%s = %s\n", key.c_str(), saver_setting_text(file.settings, key).c_str());
  return file.damaged ? 1 : 0;
}

// `fromSession`: started by the user unit or the autostart entry, which a
// desktop with a screen saver of its own must not have running beside it
// (that saver holds org.freedesktop.ScreenSaver, so the inhibitions of video
// players would never reach this one). Started by hand, it warns and runs.
int run_saver(bool fromSession) {
  // One line for a session that cannot serve the saver, before anything.
  const LiveDriver& driver = choose_live_driver(LiveNeed::kSaverSession);
  if (fromSession) {
    const std::string owner = freedesktop_saver_owner();
    // Status 0: the session's start is answered, not failed (a unit's
    // Restart=on-failure must not start it again).
    if (!owner.empty())
      throw HostError(0, owner + " owns org.freedesktop.ScreenSaver: the desktop has a screen saver of its own, "
                         "so umbra saver ends ('umbra saver --disable' stops starting it)");
  }
  // Served through another kind of session beside the session's own
  // (X11 in a Wayland session, XWayland): that one hears only the input to
  // its own programs.
  const LiveDriver* own = session_driver();
  if (own != nullptr && own != &driver)
    std::fprintf(stderr, "umbra: a %s session: only input to %s programs is seen, the saver may start while you type "
                 "elsewhere\n", own->kind, driver.kind);
  SaverService service(default_config_dir());
  return service.Run();
}

class SaverCommand final : public Command {
 public:
  void Options(OptionList& options) override {
    options.Texts("--set", &fSets,
                  "store KEY=VALUE in saver.toml (timeout, modules, cycle, blank_after, lock_after, "
                  "lock_command, fade); repeatable (default: none)");
    options.Flag("--settings", &fShow, "print the saver's settings, one \"key = value\" a line (default off)");
    options.Flag("--status", &fStatus,
                 "ask the running service: active or not, since when, the session's idle time, each inhibitor "
                 "(default off)");
    options.Flag("--activate", &fActivate, "start the running service's modules now (default off)");
    options.Flag("--deactivate", &fDeactivate, "end them, back to the desktop (default off)");
    options.Flag("--cycle", &fCycle, "the next module now, while active (default off)");
    options.Flag("--lock", &fLock, "have the running service start lock_command (default off)");
    options.Flag("--exit", &fExit, "end the running service (default off)");
    options.Flag("--enable", &fEnable,
                 "start the saver with each session of this user: the systemd user unit where a user manager "
                 "runs the graphical session, else an autostart entry (default off)");
    options.Flag("--disable", &fDisable, "remove what --enable set up (default off)");
    options.Flag(kFromSessionOption, &fFromSession,
                 "as the unit and the autostart entry start it: end at once where another program owns "
                 "org.freedesktop.ScreenSaver (default off)");
  }

  int Run() override {
    const std::pair<bool, const char*> actions[] = {
        {fStatus, "Status"}, {fActivate, "Activate"}, {fDeactivate, "Deactivate"},
        {fCycle, "Cycle"},   {fLock, "Lock"},         {fExit, "Exit"},
    };
    int given = (fSets.empty() ? 0 : 1) + (fShow ? 1 : 0) + (fEnable ? 1 : 0) + (fDisable ? 1 : 0);
    const char* action = nullptr;
    for (const auto& [on, name] : actions) {
      if (!on) continue;
      ++given;
      action = name;
    }
    if (given > 1)
      throw usage_error(
          "give one of --set, --settings, --status, --activate, --deactivate, --cycle, --lock, --exit, --enable, "
          "--disable");
    if (fFromSession && given > 0) throw usage_error(std::string(kFromSessionOption) + " only starts the service");
    if (fEnable || fDisable) {
      const std::string text = fEnable ? enable_saver_start() : disable_saver_start();
      std::fputs(text.c_str(), stdout);
      return 0;
    }
    if (!fSets.empty()) return set_saver_settings(fSets);
    if (fShow) return show_saver_settings();
    if (action) return call_saver(action);
    return run_saver(fFromSession);
  }

 private:
  std::vector<std::string> fSets;
  bool fShow = false, fStatus = false, fActivate = false, fDeactivate = false, fCycle = false, fLock = false,
       fExit = false, fEnable = false, fDisable = false, fFromSession = false;
};

}  // namespace

extern const CommandInfo kSaverCommand{
    "saver", "the session's screen saver: starts modules when the desktop is idle",
    "umbra saver [--from-session]\n"
    "       umbra saver --enable | --disable\n"
    "       umbra saver --set KEY=VALUE... | --settings\n"
    "       umbra saver --status | --activate | --deactivate | --cycle | --lock | --exit",
    // Its status lines and replies are its product; the modules it shows run
    // in processes of their own.
    false, make_command<SaverCommand>, true, /*live=*/true};

}  // namespace umbra
