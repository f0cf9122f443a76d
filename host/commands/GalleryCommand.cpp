#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "base/HostError.h"
#include "base/Progress.h"
#include "base/ResultOutput.h"
#include "base/TerminationSignals.h"
#include "commands/Command.h"
#include "commands/RunRecord.h"
#include "gallery/GalleryAssets.h"
#include "gallery/GalleryFolder.h"
#include "gallery/GalleryPage.h"
#include "gallery/GalleryRecording.h"
#include "settings/SettingsLine.h"
#include "gallery/WebProgram.h"
#include "panel/PanelText.h"
#include "plugin/ModuleInstance.h"
#include "plugin/ModuleLookup.h"
#include "plugin/ModuleProbe.h"
#include "plugin/Plugin.h"
#include "run/TraceMute.h"
#include "settings/RecordFormat.h"

namespace fs = std::filesystem;

namespace umbra {

namespace {

// The size every module runs at in the gallery.
constexpr ViewSize kGallerySize{320, 240};
constexpr const char* kPictureFolder = "webp";

void write_file(const fs::path& file, const void* data, size_t size) {
  std::ofstream out(file, std::ios::binary);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  out.close();
  if (!out) throw failure("cannot write " + file.string());
}

void write_file(const fs::path& file, const std::string& text) { write_file(file, text.data(), text.size()); }

// Title, credits and default record of the module, from an instance built
// from an empty record, each field with what the module's settings
// description says of it.
GalleryCard describe(const Plugin& plugin) {
  TraceMute mute;
  ModuleInstance instance(plugin, BMessage());
  const PanelText panel = read_panel_text(instance.saver());
  GalleryCard card;
  card.module = plugin.name();
  card.title = panel.title.empty() ? plugin.name() : panel.title;
  card.credits = panel.credits;
  const BMessage defaults = instance.Save();
  const SettingsDescription description = module_description(plugin, defaults);
  for (const std::string& line : format_settable_record(defaults)) {
    GalleryField field = parse_field_line(line);
    if (const KeyDescription* key = description.Find(field.name)) field.key = *key;
    card.fields.push_back(std::move(field));
  }
  card.command = settings_line(card.module, defaults, defaults);
  return card;
}

bool contains(const std::vector<std::string>& names, const std::string& name) {
  for (const std::string& n : names) {
    if (n == name) return true;
  }
  return false;
}

struct GalleryOptions {
  std::filesystem::path dir;
  // Write into a folder that exists and is not empty.
  bool force = false;
};

// A static site with every module on one page, live in the browser where
// the WebAssembly program has been built, else as recorded animations.
// Throws a usage error when DIR is a folder with something in it and force
// is off; a failure for anything else, in which case DIR is left as it was.
int gallery_command(const GalleryOptions& options) {
  // Ctrl-C ends the gallery between two modules the clean way: the
  // temporary folder goes and the target stays as it was.
  TerminationSignals signals;
  auto check_signals = [] { TerminationSignals::ThrowIfRequested(); };
  GalleryFolder folder(options.dir, options.force);
  const std::vector<ModuleFile> found = all_modules();
  if (found.empty()) {
    throw failure("no modules found (looked in: " + module_folders_text() + ")");
  }
  // Each tried in a process of its own first: one that is broken, crashes,
  // exits or hangs is reported and left out, and the gallery shows the rest.
  std::vector<ModuleFile> modules;
  for (const ProbeResult& probe : probe_modules(found)) {
    if (probe.ok()) {
      modules.push_back(probe.module);
    } else {
      std::fprintf(stderr, "umbra: %s\n", probe.Report().c_str());
    }
  }
  if (modules.empty()) throw failure("none of the modules found can be shown");
  const std::optional<WebProgram> web = find_web_program();

  RecordingSetup recording;
  recording.size = kGallerySize;
  GalleryPageSetup page;
  page.size = kGallerySize;
  page.recordedSeconds = recording.seconds;
  if (!web) {
    std::string looked;
    for (const fs::path& f : web_folders()) looked += (looked.empty() ? "" : ", ") + f.string();
    std::fprintf(stderr, "umbra: no WebAssembly program of the modules (looked in: %s); the gallery shows recorded animations\n",
                 looked.empty() ? "no folder" : looked.c_str());
    page.recordedReason = "the WebAssembly build of the modules was not available when this gallery was made "
                          "(build Umbra with emscripten installed to get live views)";
  } else {
    page.recordedReason = "those modules are not in the WebAssembly build";
  }

  std::vector<GalleryCard> cards;
  Progress progress("gallery", static_cast<int64>(modules.size()));
  for (const ModuleFile& module : modules) {
    check_signals();
    const std::unique_ptr<Plugin> plugin = Plugin::Load(module.file, module.name);
    GalleryCard card = describe(*plugin);
    card.live = web && contains(web->modules, module.name);
    if (!card.live) {
      std::error_code ec;
      fs::create_directories(folder.work() / kPictureFolder, ec);
      if (ec) throw failure("cannot make " + (folder.work() / kPictureFolder).string() + ": " + ec.message());
      card.picture = std::string(kPictureFolder) + "/" + module.name + ".webp";
      record_animation(*plugin, recording, folder.work() / card.picture);
    }
    cards.push_back(std::move(card));
    progress.Update(static_cast<int64>(cards.size()));
  }

  bool anyLive = false;
  for (const GalleryCard& card : cards) anyLive = anyLive || card.live;
  for (size_t i = 0; i < kGalleryAssetCount; ++i)
    write_file(folder.work() / kGalleryAssets[i].name, kGalleryAssets[i].data, kGalleryAssets[i].size);
  if (anyLive) {
    std::error_code ec;
    fs::copy_file(web->script, folder.work() / kWebScript, ec);
    if (ec) throw failure("cannot copy " + web->script.string() + ": " + ec.message());
  }
  write_file(folder.work() / "index.html", gallery_page(cards, page));
  check_signals();
  // Every module found, shown or not: the pictures of one that fails today
  // are still a gallery's own.
  std::vector<std::string> known;
  for (const ModuleFile& module : found) known.push_back(module.name);
  folder.Commit(known);

  std::fprintf(result_output(), "%s\n", (folder.target() / "index.html").c_str());
  return modules.size() == found.size() ? 0 : 1;
}

class GalleryCommand final : public Command {
 public:
  void Options(OptionList& options) override {
    options.Argument("DIR", &fDir, "the folder to write (made when missing)", true);
    options.Flag("--force", &fOptions.force,
                 "write into a folder that is not empty: the gallery's files replace those of the same name, other "
                 "files are kept (default: refuse)");
  }
  int Run() override {
    fOptions.dir = fDir;
    return gallery_command(fOptions);
  }

 private:
  std::string fDir;
  GalleryOptions fOptions;
};

}  // namespace

extern const CommandInfo kGalleryCommand{
    "gallery",
    "write a web page with every module: live in the browser where the WebAssembly program was built (else "
    "recorded animations)",
    "umbra gallery DIR [--force]", true, make_command<GalleryCommand>};

}  // namespace umbra
