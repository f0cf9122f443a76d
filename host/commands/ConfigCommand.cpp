/*
 * Shows a module's settings either in the settings editor or, with --panel, in a window composed
 * here. For the panel, the module's own view and its record as text are painted once into a shared
 * canvas. The real-time run then passes its preview view through a callback, which scales it into
 * a fixed rectangle of that canvas and hands the whole canvas back for display. The screen is
 * captured before the window opens, and the objects the run points to are locals that outlive it.
 */
#include <algorithm>
#include <cstdio>
#include <memory>

#include "View.h"
#include "base/AtomicFile.h"
#include "base/HostError.h"
#include "base/TerminationSignals.h"
#include "commands/Command.h"
#include "commands/RunRecord.h"
#include "editor/SettingsEditor.h"
#include "live/RealTimeRun.h"
#include "live/drivers/LiveDrivers.h"
#include "output/PngFile.h"
#include "panel/ModulePanel.h"
#include "panel/PanelPicture.h"
#include "panel/TextPainter.h"
#include "plugin/ModuleInstance.h"
#include "plugin/ModuleLookup.h"
#include "plugin/Plugin.h"
#include "settings/RecordFormat.h"

namespace umbra {

namespace {

constexpr int32 kMargin = 12;
constexpr int32 kPreviewScale = 2;
const rgb_color kBackground{48, 48, 52, 255};
const rgb_color kListText{230, 230, 230, 255};

struct ConfigOptions {
  std::string module;
  ViewSize size = kPanelSize;  // of the panel
};

// A window with the panel, the module's current settings and a live
// preview; Esc, q or closing the window ends it. Needs a display.
int config_command(const ConfigOptions& options) {
  // Declared before the instance made from its plug-in, so it is destroyed after it. The record is
  // moved out on the next line and must not be read from here on.
  LoadedModule module = load_module(options.module, RecordBase::kStored);
  ModuleInstance instance(*module.plugin, std::move(module.record));
  BScreenSaver& saver = instance.saver();
  TextPainter text;
  const std::unique_ptr<LiveBackend> backend = open_live_backend(LiveNeed::kWindow);

  // The current settings, as the module would save them now.
  const std::vector<std::string> lines = format_record(instance.Save());
  font_height plain, bold;
  be_plain_font->GetHeight(&plain);
  be_bold_font->GetHeight(&bold);
  // Rounded up so that rows start on whole pixels and never overlap: 9.3 + 2.4 + 0.5 = 12.2 gives
  // rows of 13.
  const int32 lineHeight = static_cast<int32>(std::ceil(plain.ascent + plain.descent + plain.leading));
  const int32 headingHeight = static_cast<int32>(std::ceil(bold.ascent + bold.descent + bold.leading));

  const int32 previewWidth = kPreviewViewSize.width * kPreviewScale;
  const int32 previewHeight = kPreviewViewSize.height * kPreviewScale;
  const int32 listHeight = headingHeight + lineHeight * static_cast<int32>(lines.size());
  // Three margins each way: before, between and after the two parts. A 360x240 panel beside a
  // 160x120 view doubled to 320x240 gives 36 + 360 + 320 = 716 across, and 36 + 240 plus the list
  // down.
  const int32 width = kMargin * 3 + options.size.width + previewWidth;
  const int32 height = kMargin * 3 + std::max(options.size.height, previewHeight) + listHeight;

  // Everything but the preview is drawn once. The panel stays up until the
  // window closes (StopConfig then), as the preview runs beside it.
  auto layout = std::make_shared<Canvas>(width, height);
  layout->Fill(pack_opaque(kBackground));
  ModulePanel panel(saver, options.size);
  draw_panel(panel.view(), text, layout.get(), kMargin, kMargin);
  const int32 listTop = kMargin * 2 + std::max(options.size.height, previewHeight);
  // BRect edges are inclusive, hence the - 1: a canvas 716 wide ends at 715.
  const BRect all(0, 0, static_cast<float>(width - 1), static_cast<float>(height - 1));
  // Text is placed by its baseline, so the ascent is added to the top of the row. 16 is the length
  // of the heading and has to change with it.
  text.Draw(layout.get(), *be_bold_font, kMargin, static_cast<float>(listTop) + bold.ascent, "Current settings", 16,
            kListText, all);
  for (size_t i = 0; i < lines.size(); ++i) {
    const float baseline =
        static_cast<float>(listTop + headingHeight + lineHeight * static_cast<int32>(i)) + plain.ascent;
    text.Draw(layout.get(), *be_plain_font, kMargin, baseline, lines[i].c_str(), static_cast<int32>(lines[i].size()),
              kListText, all);
  }
  // With a 360 wide panel and a 320 wide preview this spans 384 to 703, which leaves the right
  // margin of 12 in a width of 716.
  const BRect previewArea(static_cast<float>(kMargin * 2 + options.size.width), kMargin,
                          static_cast<float>(kMargin * 2 + options.size.width + previewWidth - 1),
                          static_cast<float>(kMargin + previewHeight - 1));

  TerminationSignals signals;
  // Taken before OpenWindow, or our own window would be in the picture. It may be empty; the run
  // then gets a null screen.
  std::optional<Canvas> desktop = backend->CaptureDesktop(nullptr, {});
  WindowOptions window;
  window.title = "Umbra: " + module.plugin->name() + " settings";
  window.size = ViewSize{width, height};
  const std::unique_ptr<LiveDisplay> display = backend->OpenWindow(window);

  RealTimeRunSetup setup;
  setup.display = display.get();
  setup.preview = true;
  setup.screen = desktop ? &*desktop : nullptr;
  // Each call paints over the same rectangle, so the panel and the list around it stay as drawn.
  // The returned reference is to the shared canvas, which the lambda's copy of the pointer keeps
  // alive.
  setup.frame = [layout, previewArea](const Canvas& view) -> Canvas& {
    layout->DrawPixels(view.pixels(), view.width(), view.height(), view.width(),
                       BRect(0, 0, static_cast<float>(view.width() - 1), static_cast<float>(view.height() - 1)),
                       previewArea);
    return *layout;
  };
  RealTimeRun run(setup);
  run.Run(saver);
  return 0;
}

class ConfigCommand final : public Command {
 public:
  void Options(OptionList& options) override {
    options.Argument("MODULE", &fOptions.module, "module name, or path to a plug-in file (default: the first module)",
                     false);
    options.Flag("--panel", &fPanel,
                 "instead of the editor, the module's own panel beside a live preview (default off)");
    options.Text("--size", &fSize, "panel size WxH with --panel (default 360x240)");
  }
  int Run() override {
    if (!fSize.empty()) fOptions.size = parse_view_size(fSize);
    if (fPanel) {
      if (fOptions.module.empty()) throw usage_error("--panel needs a module");
      return config_command(fOptions);
    }
    EditorOptions editor;
    if (!fOptions.module.empty()) {
      // A module that cannot be loaded fails here, in one line, before any window.
      const ModuleFile file = find_module(fOptions.module);
      const std::unique_ptr<Plugin> plugin = Plugin::Load(file.file, file.name);
      default_record(*plugin);
      // The plug-in's name, also when the argument was a path. The plug-in itself is released at
      // the end of this block, before the editor starts.
      editor.module = plugin->name();
    }
    // The editor is GTK's, native on either kind of session: it needs a
    // display, found as every live command finds one.
    open_live_backend(LiveNeed::kDisplay);
    return run_settings_editor(editor);
  }

 private:
  ConfigOptions fOptions;
  // Empty means no --size was given, and the panel keeps kPanelSize.
  std::string fSize;
  bool fPanel = false;
};

}  // namespace

// A const at namespace scope is local to its file unless declared extern.
extern const CommandInfo kConfigCommand{"config", "the settings editor: every module, a live preview, its controls",
                                        "umbra config [MODULE]\n       umbra config MODULE --panel [--size WxH]", false,
                                        make_command<ConfigCommand>, false, /*live=*/true};

}  // namespace umbra
