// The gallery's WebAssembly program (web/), where one has been built: the
// script that holds it and the names of the modules linked into it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace umbra {

// The file names of a built program.
constexpr const char* kWebScript = "umbra-web.js";
constexpr const char* kWebModuleList = "umbra-web.modules";

struct WebProgram {
  std::filesystem::path script;
  std::vector<std::string> modules;
};

// The folders looked in, in order: $UMBRA_WEB_DIR alone when it is set and
// not empty; otherwise the installation's found relative to the running
// program's prefix, the build's web folder (only for the build's own
// program), then the installation's at its configured place.
std::vector<std::filesystem::path> web_folders();

// The first folder holding both files; nullopt when none does.
std::optional<WebProgram> find_web_program();

}  // namespace umbra
