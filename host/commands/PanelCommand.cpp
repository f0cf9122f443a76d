#include "commands/PanelCommand.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "base/AtomicFile.h"
#include "live/x11/DesktopCapture.h"
#include "base/HostError.h"
#include "live/sdl/LiveWindow.h"
#include "plugin/ModuleInstance.h"
#include "plugin/ModuleLookup.h"
#include "panel/PanelPicture.h"
#include "plugin/Plugin.h"
#include "output/PngFile.h"
#include "live/RealTimeRun.h"
#include "settings/RecordFormat.h"
#include "commands/RunRecord.h"
#include "base/TerminationSignals.h"
#include "panel/TextPainter.h"
#include "View.h"
#include "live/x11/XDisplay.h"

namespace umbra {

namespace {

constexpr int32 kMargin = 12;
constexpr int32 kPreviewScale = 2;
const rgb_color kBackground{48, 48, 52, 255};
const rgb_color kListText{230, 230, 230, 255};

// The module built from its stored settings, as `run` would build it.
struct PanelModule {
  std::unique_ptr<Plugin> plugin;
  std::unique_ptr<ModuleInstance> instance;
};

PanelModule load_module(const std::string& name) {
  PanelModule m;
  const ModuleFile file = find_module(name);
  m.plugin = Plugin::Load(file.file, file.name);
  BMessage record = build_run_record(*m.plugin, RecordBase::kStored, default_record(*m.plugin), {});
  m.instance = std::make_unique<ModuleInstance>(*m.plugin, std::move(record));
  return m;
}

// The panel, filled by the module; StopConfig when it goes.
class Panel {
 public:
  Panel(BScreenSaver& saver, ViewSize size)
      : fSaver(saver),
        fView(BRect(0, 0, static_cast<float>(size.width - 1), static_cast<float>(size.height - 1)), "config",
              B_FOLLOW_LEFT_TOP, B_WILL_DRAW) {
    fSaver.StartConfig(&fView);
  }
  ~Panel() { fSaver.StopConfig(); }
  Panel(const Panel&) = delete;
  Panel& operator=(const Panel&) = delete;

  const BView& view() const { return fView; }

 private:
  BScreenSaver& fSaver;
  BView fView;
};

Canvas panel_picture(const BView& panel, TextPainter& text) {
  const BRect b = panel.Bounds();
  Canvas canvas(static_cast<int32>(b.right) + 1, static_cast<int32>(b.bottom) + 1);
  draw_panel(panel, text, &canvas);
  return canvas;
}

}  // namespace

int panel_command(const PanelOptions& options) {
  PanelModule module = load_module(options.module);
  AtomicFile out(options.out);
  TextPainter text;
  if (!text.ok()) throw failure(std::string("cannot load the panel fonts (") + font_file(B_REGULAR_FACE) + ")");
  Canvas picture(1, 1);
  {
    Panel panel(module.instance->saver(), options.size);
    picture = panel_picture(panel.view(), text);
  }
  if (!write_png(out.stream(), picture)) throw failure("cannot write " + out.target().string());
  out.Commit();
  return 0;
}

int config_command(const ConfigOptions& options) {
  PanelModule module = load_module(options.module);
  BScreenSaver& saver = module.instance->saver();
  TextPainter text;
  require_display();

  // The current settings, as the module would save them now.
  const std::vector<std::string> lines = format_record(module.instance->Save());
  font_height plain, bold;
  be_plain_font->GetHeight(&plain);
  be_bold_font->GetHeight(&bold);
  const int32 lineHeight = static_cast<int32>(std::ceil(plain.ascent + plain.descent + plain.leading));
  const int32 headingHeight = static_cast<int32>(std::ceil(bold.ascent + bold.descent + bold.leading));

  const int32 previewWidth = kPreviewViewSize.width * kPreviewScale;
  const int32 previewHeight = kPreviewViewSize.height * kPreviewScale;
  const int32 listHeight = headingHeight + lineHeight * static_cast<int32>(lines.size());
  const int32 width = kMargin * 3 + options.size.width + previewWidth;
  const int32 height = kMargin * 3 + std::max(options.size.height, previewHeight) + listHeight;

  // Everything but the preview is drawn once. The panel stays up until the
  // window closes (StopConfig then), as the preview runs beside it.
  auto layout = std::make_shared<Canvas>(width, height);
  layout->Fill(pack_opaque(kBackground));
  Panel panel(saver, options.size);
  draw_panel(panel.view(), text, layout.get(), kMargin, kMargin);
  const int32 listTop = kMargin * 2 + std::max(options.size.height, previewHeight);
  const BRect all(0, 0, static_cast<float>(width - 1), static_cast<float>(height - 1));
  text.Draw(layout.get(), *be_bold_font, kMargin, static_cast<float>(listTop) + bold.ascent, "Current settings", 16,
            kListText, all);
  for (size_t i = 0; i < lines.size(); ++i) {
    const float baseline =
        static_cast<float>(listTop + headingHeight + lineHeight * static_cast<int32>(i)) + plain.ascent;
    text.Draw(layout.get(), *be_plain_font, kMargin, baseline, lines[i].c_str(), static_cast<int32>(lines[i].size()),
              kListText, all);
  }
  const BRect previewArea(static_cast<float>(kMargin * 2 + options.size.width), kMargin,
                          static_cast<float>(kMargin * 2 + options.size.width + previewWidth - 1),
                          static_cast<float>(kMargin + previewHeight - 1));

  TerminationSignals signals;
  std::optional<Canvas> desktop = capture_desktop(nullptr, [] { return TerminationSignals::Requested(); });
  LiveWindow::Options window;
  window.title = "Umbra: " + module.plugin->name() + " settings";
  window.size = ViewSize{width, height};
  LiveWindow display(window);

  RealTimeRunSetup setup;
  setup.display = &display;
  setup.preview = true;
  setup.screen = desktop ? &*desktop : nullptr;
  setup.frame = [layout, previewArea](const Canvas& view) -> const Canvas& {
    layout->DrawPixels(view.pixels(), view.width(), view.height(), view.width(),
                       BRect(0, 0, static_cast<float>(view.width() - 1), static_cast<float>(view.height() - 1)),
                       previewArea);
    return *layout;
  };
  RealTimeRun run(setup);
  run.Run(saver);
  return 0;
}

}  // namespace umbra
