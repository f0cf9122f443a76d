/*
 * Draws a module's configuration panel into a PNG without opening a window. The steps that can
 * fail early, such as the --no-clobber check, the size and the module load, come before the output
 * is opened. The panel is then drawn in memory, and the file is committed after the encoding has
 * succeeded.
 */
#include <memory>
#include <string>

#include "Font.h"
#include "base/AtomicFile.h"
#include "base/HostError.h"
#include "base/NoClobber.h"
#include "base/ViewSize.h"
#include "commands/Command.h"
#include "commands/RunRecord.h"
#include "output/PngFile.h"
#include "panel/ModulePanel.h"
#include "panel/TextPainter.h"
#include "plugin/ModuleInstance.h"

namespace umbra {

namespace {

class PanelCommand final : public Command {
 public:
  void Options(OptionList& options) override {
    options.Argument("MODULE", &fModule, "module name, or path to a plug-in file", true);
    options.Text("-o,--output", &fOut, "the PNG file to write, or - for standard output", true);
    options.Flag("-n,--no-clobber", &fNoClobber,
                 "keep a file that is already there and end with status 1 before any work (default: overwrite)");
    options.Text("--size", &fSize, "panel size WxH (default 360x240)");
  }

  // The panel of the module built from its stored settings, as `run` would
  // build it, written to a PNG file whole or not at all.
  int Run() override {
    if (fNoClobber) refuse_existing_output(fOut);
    // An empty fSize means --size was not given, which selects 360x240.
    const ViewSize size = fSize.empty() ? kPanelSize : parse_view_size(fSize);
    LoadedModule module = load_module(fModule, RecordBase::kStored);
    ModuleInstance instance(*module.plugin, std::move(module.record));
    AtomicFile out = open_output_file(fOut);
    TextPainter text;
    if (!text.ok()) throw failure(std::string("cannot load the panel fonts (") + font_file(B_REGULAR_FACE) + ")");
    // A 1x1 placeholder, replaced below: the picture has to outlive the panel it is taken from.
    Canvas picture(1, 1);
    {
      // The panel is gone at the end of this block, before the encoding starts and while the
      // instance still exists.
      ModulePanel panel(instance.saver(), size);
      picture = panel.Picture(text);
    }
    if (!write_png(out.stream(), picture)) throw out.Failure("PNG encoding failed");
    // Reached when the whole picture was encoded; a failure above throws first.
    out.Commit();
    return 0;
  }

 private:
  std::string fModule;
  std::string fOut;
  std::string fSize;
  bool fNoClobber = false;
};

}  // namespace

extern const CommandInfo kPanelCommand{"panel", "draw a module's configuration panel into a PNG picture",
                                       "umbra panel MODULE -o FILE.png [--size WxH] [-n]", false,
                                       make_command<PanelCommand>};

}  // namespace umbra
