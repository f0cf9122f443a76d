#include "panel/ModulePanel.h"

#include "panel/PanelPicture.h"

namespace umbra {

ModulePanel::ModulePanel(BScreenSaver& saver, ViewSize size)
    : fSaver(saver),
      fView(BRect(0, 0, static_cast<float>(size.width - 1), static_cast<float>(size.height - 1)), "config",
            B_FOLLOW_LEFT_TOP, B_WILL_DRAW) {
  fSaver.StartConfig(&fView);
}

ModulePanel::~ModulePanel() { fSaver.StopConfig(); }

Canvas ModulePanel::Picture(TextPainter& text) const {
  const BRect b = fView.Bounds();
  Canvas canvas(static_cast<int32>(b.right) + 1, static_cast<int32>(b.bottom) + 1);
  draw_panel(fView, text, &canvas);
  return canvas;
}

}  // namespace umbra
