// The desktop settings editor: on one page the modules in a list, a live
// preview of the chosen one beside controls made from its settings
// description, Reset to the defaults and Apply into the settings store; on
// another the screen saver's settings (saver.toml).
#pragma once

#include <string>

namespace umbra {

struct EditorOptions {
  std::string module;  // opened first; empty: the first of the list
};

// Runs the editor until its window is closed; returns the exit status.
int run_settings_editor(const EditorOptions& options);

}  // namespace umbra
