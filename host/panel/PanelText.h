// The words of a module's configuration panel: what its StartConfig puts in
// the panel's string views (the title) and text views (the credits).
#pragma once

#include <string>

#include "ScreenSaver.h"

namespace umbra {

struct PanelText {
  std::string title;    // the first string view's text
  std::string credits;  // the text views' texts, one paragraph each
};

// Runs StartConfig on a fresh panel of the given size, reads the texts of
// the views the module added, then StopConfig.
PanelText read_panel_text(BScreenSaver& saver, int32 width = 360, int32 height = 240);

}  // namespace umbra
