#include "panel/ModulePanel.h"

#include "panel/PanelPicture.h"
#include "run/ModuleCall.h"

namespace umbra {

ModulePanel::ModulePanel(BScreenSaver& saver, ViewSize size)
    : fSaver(saver),
      fView(BRect(0, 0, static_cast<float>(size.width - 1), static_cast<float>(size.height - 1)), "config",
            B_FOLLOW_LEFT_TOP, B_WILL_DRAW) {
  call_module("StartConfig", [&] { fSaver.StartConfig(&fView); });
}

ModulePanel::~ModulePanel() {
  // A destructor cannot pass an exception on: the call is only marked, so
  // that a crash in it names the module and the call.
  ModuleCall mark("StopConfig");
  fSaver.StopConfig();
}

Canvas ModulePanel::Picture(TextPainter& text) const {
  const BRect b = fView.Bounds();
  Canvas canvas(static_cast<int32>(b.right) + 1, static_cast<int32>(b.bottom) + 1);
  draw_panel(fView, text, &canvas);
  return canvas;
}

}  // namespace umbra
