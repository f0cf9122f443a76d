// The desktop settings editor: the modules in a list, a live preview of the
// chosen one, controls made from its settings description, Reset to the
// defaults and Apply into the settings store.
#pragma once

#include <string>

namespace umbra {

struct EditorOptions {
  std::string module;  // opened first; empty: the first of the list
  // For tests: "KEY=VALUE,..." typed into the controls, then Apply and the
  // window closes; the controls made are listed on standard output.
  std::string script;
};

// Runs the editor until its window is closed; returns the exit status.
int run_settings_editor(const EditorOptions& options);

}  // namespace umbra
