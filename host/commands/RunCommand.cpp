#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/HostError.h"
#include "base/ResultOutput.h"
#include "base/TerminationSignals.h"
#include "base/ViewSize.h"
#include "commands/Command.h"
#include "commands/RunRecord.h"
#include "live/DisplayLost.h"
#include "live/FadeIn.h"
#include "live/ModuleChild.h"
#include "live/ModuleOrder.h"
#include "live/MonitorChoice.h"
#include "live/MonitorRun.h"
#include "live/PrivatePicture.h"
#include "live/RealTimeRun.h"
#include "live/drivers/LiveDrivers.h"
#include "output/PngFile.h"
#include "plugin/ModuleInstance.h"
#include "plugin/ModuleLookup.h"
#include "plugin/ModuleProbe.h"
#include "plugin/Plugin.h"
#include "saver/Heartbeat.h"
#include "saver/RunControl.h"
#include "settings/SettingArgument.h"
#include "settings/SettingsStore.h"
#include "settings/StoredRecord.h"

namespace umbra {

namespace {

std::vector<std::unique_ptr<Plugin>> randomizable_modules() {
  std::vector<std::unique_ptr<Plugin>> found;
  // Each tried in a process of its own first: one that is broken, crashes,
  // exits or hangs is reported and left out, and the others run.
  for (const ProbeResult& probe : probe_modules(all_modules())) {
    try {
      if (!probe.ok()) throw failure(probe.Report());
      if (probe.randomizable) found.push_back(Plugin::Load(probe.module.file, probe.module.name));
    } catch (const HostError& e) {
      std::fprintf(stderr, "umbra: %s\n", e.what());
    }
  }
  if (found.empty()) {
    throw failure("no randomizable modules found (looked in: " + module_folders_text() + ")");
  }
  return found;
}

class SettingsKeeper {
 public:
  // The module's stored record plus the --set values (checked: a usage
  // error names a bad one); a stored file that cannot be used is reported
  // and left alone, and fails the run. The module's defaults are made once
  // for all its runs.
  BMessage Record(const Plugin& plugin, const std::vector<std::string>& sets) {
    auto defaults = fDefaults.find(&plugin);
    if (defaults == fDefaults.end()) defaults = fDefaults.emplace(&plugin, default_record(plugin)).first;
    if (fDamaged.count(plugin.name()) != 0) {
      // Reported when it first came round in a random run; the file stays as it is.
      return build_run_record(plugin, RecordBase::kEmpty, defaults->second, sets);
    }
    bool keep = true;
    BMessage record = build_run_record(plugin, RecordBase::kStored, defaults->second, sets, &keep);
    if (!keep) {
      fDamaged.insert(plugin.name());
      fFailed = true;
    }
    return record;
  }

  bool Failed() const { return fFailed; }

 private:
  std::map<const Plugin*, BMessage> fDefaults;
  std::set<std::string> fDamaged;  // modules whose stored file could not be used
  bool fFailed = false;
};

std::string window_title(const std::string& module) { return "Umbra: " + module; }

// The line a random run prints as each module starts. What a run prints (the
// modules print too) is a courtesy to whoever reads it: once standard output
// fails (its reader gone), the run goes on without it, and that is no
// failure of the run.
void say_running(const std::string& module) {
  if (std::ferror(result_output())) return;
  std::fprintf(result_output(), "running %s\n", module.c_str());
  std::fflush(result_output());
}


struct RunOptions {
  std::string module;                       // empty with random
  bool random = false;                      // every randomizable module, in random order
  double switchAfter = 300;                 // seconds each module runs in random mode
  bool fullscreen = false;
  bool preview = false;
  std::optional<unsigned long> windowId;    // draw into this X11 window
  std::optional<std::string> output;        // cover this Wayland output with a surface of our own
  std::vector<std::string> sets;
  std::optional<std::filesystem::path> screen;
  ViewSize size;                            // the window's client area
  std::vector<std::string> monitors;        // --monitor: the monitors a full-screen run covers
  bool same = false;                        // one module on every monitor of a random run
  std::optional<double> fade;               // seconds; full screen's default is kDefaultFade
};

// A full-screen run comes on over a second.
constexpr double kDefaultFade = 1;

// Every monitor at once, each with its own module's process drawing into a
// window over it (`run FILE --window-id ID`); this process hears the input
// and the monitors' changes. Cut from the desktop captured first, each
// monitor starts from its own piece of it.
int run_on_monitors(LiveBackend& backend, const RunOptions& options,
                    const std::vector<std::unique_ptr<Plugin>>& plugins, const Canvas* given) {
  const std::unique_ptr<MonitorDesk> desk = backend.OpenDesk();
  const std::vector<std::string> names = monitor_names(desk->Monitors(), options.monitors);
  auto stop = [] { return TerminationSignals::Requested(); };
  // Before the covers appear.
  std::string why;
  std::optional<Canvas> desktop = backend.CaptureDesktop(&why, stop);
  if (!desktop && !TerminationSignals::Requested())
    std::fprintf(stderr, "umbra: %s; the modules start from %s\n", why.c_str(),
                 given ? "the --screen picture" : "the built-in picture");
  MonitorRunSetup setup;
  setup.desk = desk.get();
  setup.monitors = names;
  for (const auto& plugin : plugins) setup.modules.push_back(MonitorModule{plugin->name(), plugin->file().string()});
  setup.random = options.random;
  setup.same = options.same;
  setup.switchAfter = std::max<bigtime_t>(1, static_cast<bigtime_t>(std::llround(options.switchAfter * 1e6)));
  char fade[32];
  std::snprintf(fade, sizeof fade, "%g", options.fade.value_or(kDefaultFade));
  setup.childOptions = {"--fade", fade};
  if (options.preview) setup.childOptions.push_back("--preview");
  for (const std::string& set : options.sets) setup.childOptions.insert(setup.childOptions.end(), {"--set", set});
  if (desktop) setup.desktop = &*desktop;
  else setup.screen = given;
  if (options.random) setup.started = say_running;
  // Run by the saver service, which may hand the screen to a locker.
  std::optional<RunControl> control = RunControl::FromEnvironment();
  if (control) {
    setup.letGoFd = control->fd();
    setup.letGoAsked = [&control] { return control->TakeRequest(); };
    setup.letGo = [&control] { control->Answer(); };
  }
  MonitorRun run(std::move(setup));
  const int status = run.Run();
  std::fflush(result_output());
  std::clearerr(result_output());
  return status;
}

// Modules on screen in real time, as a screen saver, in a window, or in
// another program's window. Throws a HostError: status 2 for a bad
// combination of options, 1 when there is no display or the module cannot
// be loaded. Returns 1 when a stored record could not be used, else 0.
int run_command(const RunOptions& options) {
  if (options.random == !options.module.empty())
    throw usage_error(options.random ? "give either a module or --random, not both" : "no module given");
  if (options.random && !options.sets.empty())
    throw usage_error("--set names one module's keys; it cannot be used with --random");
  if (options.windowId && options.fullscreen) throw usage_error("--window-id and --fullscreen exclude each other");
  if (options.output && (options.fullscreen || options.windowId))
    throw usage_error("--output excludes --fullscreen and --window-id");
  if (!options.monitors.empty() && !options.fullscreen) throw usage_error("--monitor is for --fullscreen runs");
  if (options.same && !(options.random && options.fullscreen))
    throw usage_error("--same is for --random --fullscreen runs");

  // Everything that can be wrong with the modules and the options is found
  // before a window opens.
  std::vector<std::unique_ptr<Plugin>> plugins;
  SettingsKeeper settings;
  // The record of the one module's run, built (and its --set values
  // checked) once, now.
  std::optional<BMessage> first;
  if (options.random) {
    plugins = randomizable_modules();
  } else {
    const ModuleFile file = find_module(options.module);
    plugins.push_back(Plugin::Load(file.file, file.name));
    // The modules' processes of a full-screen run build their records
    // themselves; this one only checks the --set values.
    if (options.fullscreen)
      check_run_settings(*plugins.front(), default_record(*plugins.front()), options.sets);
    else
      first = settings.Record(*plugins.front(), options.sets);
  }
  std::optional<Canvas> given;
  if (options.screen) given.emplace(read_png(*options.screen));
  TerminationSignals signals;
  if (options.fullscreen) {
    const std::unique_ptr<LiveBackend> backend = open_live_backend(LiveNeed::kDesk);
    const int status = run_on_monitors(*backend, options, plugins, given ? &*given : nullptr);
    // Ended the clean way all the same; the status tells a signal from
    // input, as for every command (the saver stops its runs so, quietly).
    return TerminationSignals::Requested() ? 128 + TerminationSignals::Signal() : status;
  }

  // A large screen takes a while; a signal meanwhile ends the run before it starts.
  auto stop = [] { return TerminationSignals::Requested(); };
  std::unique_ptr<LiveBackend> backend;
  std::unique_ptr<LiveDisplay> display;
  std::optional<Canvas> desktop;
  bool endOnInput = false;
  // A full-screen run's module covering its own monitor: when the session
  // goes, the run says so, once for every monitor (a fault of this
  // process's own connection is said here).
  bool quietDisplayLost = false;
  if (options.output) {
    // Its own surface over its output, and input ends it, which ends the run.
    const char* piece = std::getenv(kScreenPieceVariable);
    quietDisplayLost = piece != nullptr;
    if (piece != nullptr) {
      // A full-screen run's output: its piece of the desktop, copied before
      // the surfaces appeared, or the built-in picture.
      const std::string fd = piece;
      ::unsetenv(kScreenPieceVariable);
      if (!fd.empty()) desktop.emplace(PrivatePicture::Read(fd));
    }
    try {
      backend = open_live_backend(LiveNeed::kOutputCover);
      display = backend->OpenOutputCover(*options.output, quietDisplayLost);
    } catch (const DisplayLost& lost) {
      if (quietDisplayLost && lost.Gone()) return 1;
      throw;
    }
    endOnInput = true;
  } else if (options.windowId) {
    const char* piece = std::getenv(kScreenPieceVariable);
    quietDisplayLost = piece != nullptr;
    try {
      backend = open_live_backend(LiveNeed::kForeignWindow);
      display = backend->OpenForeignWindow(*options.windowId);
    } catch (const HostError&) {
      // A full-screen run's monitor whose window went before its module
      // started (the run ended, the monitor went): nothing to do.
      if (piece != nullptr) return 0;
      throw;
    }
    if (piece != nullptr) {
      // A full-screen run's monitor: its piece of the desktop, captured
      // before the windows appeared, or the built-in picture.
      const std::string fd = piece;
      ::unsetenv(kScreenPieceVariable);
      if (!fd.empty()) desktop.emplace(PrivatePicture::Read(fd));
    } else {
      desktop = backend->CaptureDesktop(nullptr, stop);
    }
  } else {
    backend = open_live_backend(LiveNeed::kWindow);
    // Before our window covers it.
    desktop = backend->CaptureDesktop(nullptr, stop);
    WindowOptions window;
    window.title = window_title(options.random ? "random" : plugins.front()->name());
    window.size = options.size;
    display = backend->OpenWindow(window);
  }

  RealTimeRunSetup setup;
  setup.display = display.get();
  setup.preview = options.preview;
  setup.endOnInput = endOnInput;
  setup.switchable = options.random;
  setup.screen = desktop ? &*desktop : given ? &*given : nullptr;
  if (options.fade)
    setup.frame = fade_in(setup.screen, static_cast<bigtime_t>(std::llround(*options.fade * 1e6)), std::move(setup.frame));
  // Started by `umbra saver`: it learns from each frame that the module still draws.
  setup.frame = with_heartbeat(std::move(setup.frame));
  RealTimeRun run(setup);

  ModuleOrder order(plugins.size());
  // At least a microsecond: a limit of 0 would mean none at all.
  const bigtime_t limit =
      options.random ? std::max<bigtime_t>(1, static_cast<bigtime_t>(std::llround(options.switchAfter * 1e6))) : 0;
  for (;;) {
    const Plugin& plugin = *plugins[options.random ? order.Next() : 0];
    BMessage record = first ? std::move(*first) : settings.Record(plugin, options.sets);
    first.reset();
    if (options.random) {
      say_running(plugin.name());
      display->SetTitle(window_title(plugin.name()));
    }
    LiveEnding ending;
    {
      ModuleInstance instance(plugin, std::move(record));
      try {
        ending = run.Run(instance.saver(), limit);
      } catch (const DisplayLost& lost) {
        if (quietDisplayLost && lost.Gone()) return 1;
        throw;
      }
      // SaveState ends every run, but a run stores nothing: the store holds
      // only what the user chose (settings --set, the editor's Apply), never
      // what a module derived from the view it was given or corrected.
      instance.Save();
    }
    if (ending == LiveEnding::kQuit || !options.random || TerminationSignals::Requested()) break;
  }
  std::fflush(result_output());
  std::clearerr(result_output());
  return settings.Failed() ? 1 : 0;
}

// "0x2a00007" or "44040199"; a usage error for anything else.
unsigned long parse_window_id(const std::string& text) {
  char* end = nullptr;
  errno = 0;
  const unsigned long long v = std::strtoull(text.c_str(), &end, 0);
  if (text.empty() || text[0] == '-' || *end != '\0' || errno != 0 || v == 0 || v > 0xFFFFFFFFull)
    throw usage_error("bad --window-id \"" + text + "\": expected an X11 window id such as 0x2a00007");
  return static_cast<unsigned long>(v);
}

// The shortest --switch-after: a module a person can see, and a run that is
// not mostly switching.
constexpr double kMinSwitchSeconds = 1;
constexpr double kMaxSwitchSeconds = 1e6;
// As the saver's setting allows.
constexpr double kMaxFadeSeconds = 10;

class RunCommand final : public Command {
 public:
  void Options(OptionList& options) override {
    options.Argument("MODULE", &fOptions.module, "module name, or path to a plug-in file", false);
    options.Flag("--random", &fOptions.random,
                 "every randomizable module, one after another in random order (default off)");
    options.Number("--switch-after", &fSwitchAfter, "seconds each module runs with --random (default 300)");
    options.Flag("--fullscreen", &fOptions.fullscreen,
                 "a real screen saver: every monitor, ended by any key, button or move of the pointer (default off)");
    options.Flag("--preview", &fOptions.preview,
                 "run with the preview flag on a 160x120 view, shown scaled up (default off)");
    options.Text("--window-id", &fWindowId,
                 "draw into this existing X11 window, for embedding (default: a window of its own)");
    options.Text("--output", &fOptions.output,
                 "cover this Wayland output with a surface of the run's own, ended by input, as a full-screen "
                 "run's module does (default: a window)");
    options.Text("--size", &fSize, "window size WxH (default 640x480)");
    options.Texts("--set", &fOptions.sets, "KEY=VALUE or KEY:TYPE=VALUE for this run only; repeatable (default: none)");
    options.Texts("--monitor", &fOptions.monitors,
                  "with --fullscreen, cover this monitor (a name or a number from `umbra monitors`); repeatable "
                  "(default: every monitor)");
    options.Flag("--same", &fOptions.same,
                 "with --random --fullscreen, the same module on every monitor (default: a different one on each)");
    options.Number("--fade", &fFade,
                   "seconds over which the module fades in from the desktop (default 1 with --fullscreen, else 0)");
    options.Text("--screen", &fScreen,
                 "PNG picture the view starts showing when the desktop cannot be captured (default: a built-in "
                 "picture)");
  }

  int Run() override {
    if (fSwitchAfter) {
      if (!fOptions.random) throw usage_error("--switch-after is for --random runs");
      if (!std::isfinite(*fSwitchAfter) || *fSwitchAfter < kMinSwitchSeconds || *fSwitchAfter > kMaxSwitchSeconds)
        throw usage_error("bad --switch-after: expected 1 to 1000000 seconds");
      fOptions.switchAfter = *fSwitchAfter;
    }
    if (fFade) {
      if (!std::isfinite(*fFade) || *fFade < 0 || *fFade > kMaxFadeSeconds)
        throw usage_error("bad --fade: expected 0 to 10 seconds");
      fOptions.fade = fFade;
    }
    fOptions.size = parse_view_size(fSize);
    if (fWindowId) fOptions.windowId = parse_window_id(*fWindowId);
    if (fScreen) fOptions.screen = *fScreen;
    return run_command(fOptions);
  }

 private:
  RunOptions fOptions;
  std::optional<double> fSwitchAfter;
  std::optional<double> fFade;
  std::string fSize = "640x480";
  std::optional<std::string> fWindowId;
  std::optional<std::string> fScreen;
};

}  // namespace

extern const CommandInfo kRunCommand{
    "run", "show a module on screen: in a window, full screen, or in another window",
    "umbra run MODULE [--fullscreen] [--monitor NAME]... [--fade SECONDS] [--preview] [--window-id ID | --output NAME]\n"
    "                 [--size WxH] [--set KEY=VALUE]... [--screen FILE]\n"
    "       umbra run --random [--switch-after SECONDS] [--fullscreen] [--monitor NAME]... [--same]\n"
    "                 [--fade SECONDS] [--preview] [--window-id ID] [--size WxH] [--screen FILE]",
    false, make_command<RunCommand>, false, /*live=*/true};

}  // namespace umbra
