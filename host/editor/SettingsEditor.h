// The desktop settings editor: on one page the modules in a list, a live
// preview of the chosen one, controls made from its settings description,
// Reset to the defaults and Apply into the settings store; on another the
// screen saver's settings (saver.toml).
#pragma once

#include <string>

namespace umbra {

struct EditorOptions {
  std::string module;  // opened first; empty: the first of the list
  // For tests: "KEY=VALUE,..." typed into the module's controls ("reset"
  // presses Reset), "saver.KEY=VALUE,..." into the saver page's; then Apply
  // on each page given items, and the window closes. The controls made are
  // listed on standard output.
  std::string script;
};

// Runs the editor until its window is closed; returns the exit status.
int run_settings_editor(const EditorOptions& options);

}  // namespace umbra
