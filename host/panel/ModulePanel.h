// A module's configuration panel: the view its StartConfig fills, for as
// long as this lives (StopConfig when it goes).
#pragma once

#include "Canvas.h"
#include "ScreenSaver.h"
#include "View.h"
#include "base/ViewSize.h"

namespace umbra {

class TextPainter;

// The size of the panel a module fills.
constexpr ViewSize kPanelSize{360, 240};

class ModulePanel {
 public:
  ModulePanel(BScreenSaver& saver, ViewSize size);
  ~ModulePanel();
  ModulePanel(const ModulePanel&) = delete;
  ModulePanel& operator=(const ModulePanel&) = delete;

  const BView& view() const { return fView; }
  // The panel drawn on a canvas of its own size.
  Canvas Picture(TextPainter& text) const;

 private:
  BScreenSaver& fSaver;
  BView fView;
};

}  // namespace umbra
