// `umbra run`: modules on screen in real time, as a screen saver, in a
// window, or in another program's window.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/ViewSize.h"

namespace umbra {

struct RunOptions {
  std::string module;                       // empty with random
  bool random = false;                      // every randomizable module, in random order
  double switchAfter = 300;                 // seconds each module runs in random mode
  bool fullscreen = false;
  bool preview = false;
  std::optional<unsigned long> windowId;    // draw into this X11 window
  std::vector<std::string> sets;
  std::optional<std::filesystem::path> screen;
  ViewSize size;                            // the window's client area
};

// Throws a HostError: status 2 for a bad combination of options, 1 when
// there is no display or the module cannot be loaded. Returns 1 when the
// settings could not be stored, else 0.
int run_command(const RunOptions& options);

}  // namespace umbra
