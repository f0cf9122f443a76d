#include "commands/RunCommand.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <set>

#include "live/x11/DesktopCapture.h"
#include "live/x11/ForeignWindow.h"
#include "base/HostError.h"
#include "live/sdl/LiveWindow.h"
#include "plugin/ModuleInstance.h"
#include "plugin/ModuleLookup.h"
#include "plugin/Plugin.h"
#include "output/PngFile.h"
#include "live/RealTimeRun.h"
#include "commands/RunRecord.h"
#include "settings/SettingArgument.h"
#include "settings/SettingsStore.h"
#include "settings/StoredRecord.h"
#include "base/TerminationSignals.h"
#include "live/x11/XDisplay.h"

namespace umbra {

namespace {

bool randomizable(const Plugin& plugin) {
  ModuleInstance instance(plugin, BMessage());
  bool value = false;
  return instance.Info().FindBool("randomizable", &value) == B_OK && value;
}

std::vector<std::unique_ptr<Plugin>> randomizable_modules() {
  std::vector<std::unique_ptr<Plugin>> found;
  for (const ModuleFile& file : all_modules()) {
    try {
      std::unique_ptr<Plugin> plugin = Plugin::Load(file.file, file.name);
      if (randomizable(*plugin)) found.push_back(std::move(plugin));
    } catch (const HostError& e) {
      // One broken plug-in does not stop the others.
      std::fprintf(stderr, "umbra: %s\n", e.what());
    }
  }
  if (found.empty()) {
    std::string folders;
    for (const auto& folder : module_folders()) folders += (folders.empty() ? "" : ", ") + folder.string();
    throw failure("no randomizable modules found (looked in: " + folders + ")");
  }
  return found;
}

// Modules one after another in random order: each round is a new shuffle,
// and no module follows itself across rounds. The host's own generator, so
// the modules' random() sequence is theirs alone.
class ModuleOrder {
 public:
  explicit ModuleOrder(size_t count) : fOrder(count), fEngine(std::random_device{}()) {
    for (size_t i = 0; i < count; ++i) fOrder[i] = i;
    fNext = count;
  }
  size_t Next() {
    if (fNext >= fOrder.size()) {
      const size_t last = fOrder.empty() ? 0 : fOrder.back();
      std::shuffle(fOrder.begin(), fOrder.end(), fEngine);
      if (fOrder.size() > 1 && fOrder.front() == last && fStarted) std::swap(fOrder.front(), fOrder.back());
      fNext = 0;
      fStarted = true;
    }
    return fOrder[fNext++];
  }

 private:
  std::vector<size_t> fOrder;
  std::mt19937 fEngine;
  size_t fNext;
  bool fStarted = false;
};

class SettingsKeeper {
 public:
  SettingsKeeper() : fStore(default_config_dir()) {}

  // The module's stored record plus the --set values; a stored file that
  // cannot be used is reported and left alone, and counts as a failure to
  // store.
  BMessage Record(const Plugin& plugin, const std::vector<std::string>& sets, bool* keep) {
    if (fDamaged.count(plugin.name()) != 0) {
      // Reported when it first came round in a random run; the file stays as it is.
      *keep = false;
      return build_run_record(plugin, RecordBase::kEmpty, default_record(plugin), sets);
    }
    BMessage record = build_run_record(plugin, RecordBase::kStored, default_record(plugin), sets, keep);
    if (!*keep) {
      fDamaged.insert(plugin.name());
      fFailed = true;
    }
    return record;
  }

  // Stores what the module saved; the first failure is reported, the rest
  // only counted.
  void Store(const Plugin& plugin, const BMessage& saved, const std::vector<std::string>& sets) {
    std::string error;
    if (store_run_record(fStore, plugin.name(), saved, set_keys(sets), &error)) return;
    if (!fReported) std::fprintf(stderr, "umbra: cannot store the settings of %s: %s\n", plugin.name().c_str(),
                                 error.c_str());
    fReported = true;
    fFailed = true;
  }

  bool Failed() const { return fFailed; }

 private:
  SettingsStore fStore;
  std::set<std::string> fDamaged;  // modules whose stored file could not be used
  bool fReported = false;
  bool fFailed = false;
};

std::string window_title(const std::string& module) { return "Umbra: " + module; }

// The line a random run prints as each module starts. What a run prints (the
// modules print too) is a courtesy to whoever reads it: once standard output
// fails (its reader gone), the run goes on without it, and that is no
// failure of the run.
void say_running(const std::string& module) {
  if (std::ferror(stdout)) return;
  std::printf("running %s\n", module.c_str());
  std::fflush(stdout);
}

}  // namespace

int run_command(const RunOptions& options) {
  if (options.random == !options.module.empty())
    throw usage_error(options.random ? "give either a module or --random, not both" : "no module given");
  if (options.random && !options.sets.empty())
    throw usage_error("--set names one module's keys; it cannot be used with --random");
  if (options.windowId && options.fullscreen) throw usage_error("--window-id and --fullscreen exclude each other");
  if (!std::isfinite(options.switchAfter) || options.switchAfter <= 0 || options.switchAfter > 1e6)
    throw usage_error("bad --switch-after: expected more than 0 and at most 1000000 seconds");

  // Everything that can be wrong with the modules and the options is found
  // before a window opens.
  std::vector<std::unique_ptr<Plugin>> plugins;
  if (options.random) {
    plugins = randomizable_modules();
  } else {
    const ModuleFile file = find_module(options.module);
    plugins.push_back(Plugin::Load(file.file, file.name));
    // Checks the --set values now.
    BMessage scratch;
    apply_settings(options.sets, default_record(*plugins.front()), plugins.front()->name(), &scratch);
  }
  std::optional<Canvas> given;
  if (options.screen) given.emplace(read_png(*options.screen));

  TerminationSignals signals;
  // A large screen takes a while; a signal meanwhile ends the run before it starts.
  auto stop = [] { return TerminationSignals::Requested(); };
  std::unique_ptr<LiveDisplay> display;
  std::optional<Canvas> desktop;
  if (options.windowId) {
    display = std::make_unique<ForeignWindow>(*options.windowId);
    desktop = capture_desktop(nullptr, stop);
  } else {
    require_display();
    // Before our window covers it.
    desktop = capture_desktop(nullptr, stop);
    LiveWindow::Options window;
    window.title = window_title(options.random ? "random" : plugins.front()->name());
    window.size = options.size;
    window.fullscreen = options.fullscreen;
    display = std::make_unique<LiveWindow>(window);
  }

  RealTimeRunSetup setup;
  setup.display = display.get();
  setup.preview = options.preview;
  setup.endOnInput = options.fullscreen;
  setup.switchable = options.random;
  setup.screen = desktop ? &*desktop : given ? &*given : nullptr;
  RealTimeRun run(setup);

  SettingsKeeper settings;
  ModuleOrder order(plugins.size());
  // At least a microsecond: a limit of 0 would mean none at all.
  const bigtime_t limit =
      options.random ? std::max<bigtime_t>(1, static_cast<bigtime_t>(std::llround(options.switchAfter * 1e6))) : 0;
  for (;;) {
    const Plugin& plugin = *plugins[options.random ? order.Next() : 0];
    bool keep = true;
    BMessage record = settings.Record(plugin, options.sets, &keep);
    if (options.random) say_running(plugin.name());
    LiveEnding ending;
    {
      ModuleInstance instance(plugin, std::move(record));
      ending = run.Run(instance.saver(), limit);
      if (keep) settings.Store(plugin, instance.Save(), options.sets);
    }
    if (ending == LiveEnding::kQuit || !options.random || TerminationSignals::Requested()) break;
  }
  std::fflush(stdout);
  std::clearerr(stdout);
  return settings.Failed() ? 1 : 0;
}

}  // namespace umbra
