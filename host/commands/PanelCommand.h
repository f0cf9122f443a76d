// `umbra config` and `umbra panel`: a module's configuration panel, the
// view its StartConfig fills, in a window beside a live preview or drawn
// into a picture.
#pragma once

#include <filesystem>
#include <string>

#include "base/ViewSize.h"

namespace umbra {

// The size of the panel a module fills.
constexpr ViewSize kPanelSize{360, 240};

struct PanelOptions {
  std::string module;
  std::filesystem::path out;
  ViewSize size = kPanelSize;
};

struct ConfigOptions {
  std::string module;
  ViewSize size = kPanelSize;  // of the panel
};

// Writes the panel to a PNG file (whole or not at all).
int panel_command(const PanelOptions& options);
// A window with the panel, the module's current settings and a live
// preview; Esc, q or closing the window ends it. Needs a display.
int config_command(const ConfigOptions& options);

}  // namespace umbra
