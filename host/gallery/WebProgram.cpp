/*
 * Walks candidate folders in order of preference and takes the first that holds the script and a
 * list naming at least one module. The macros below default to empty where the build sets none,
 * and an empty candidate drops out. Nothing is cached, so each call looks again.
 */
#include "gallery/WebProgram.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <system_error>

#include "base/ProgramPlace.h"

// Set by the build (cmake/UmbraWeb.cmake); empty where it is not.
#ifndef UMBRA_BUILD_WEB_RELDIR
#define UMBRA_BUILD_WEB_RELDIR ""
#endif
#ifndef UMBRA_INSTALL_WEB_DIR
#define UMBRA_INSTALL_WEB_DIR ""
#endif
#ifndef UMBRA_INSTALL_WEB_RELDIR
#define UMBRA_INSTALL_WEB_RELDIR ""
#endif

namespace fs = std::filesystem;

namespace umbra {

namespace {

void add_unique(std::vector<fs::path>* folders, const fs::path& folder) {
  if (folder.empty()) return;
  // Compared as text, without touching the disk: a/b/../c and a/c count as one folder, a symbolic
  // link and its target as two.
  const fs::path clean = folder.lexically_normal();
  if (std::find(folders->begin(), folders->end(), clean) == folders->end()) folders->push_back(clean);
}

fs::path installed_web_folder() {
  if (std::string(UMBRA_INSTALL_WEB_RELDIR).empty()) return {};
  const fs::path exe = program_file();
  if (!exe.has_parent_path()) return {};
  // Two levels up: /opt/u/bin/umbra gives the prefix /opt/u.
  return exe.parent_path().parent_path() / UMBRA_INSTALL_WEB_RELDIR;
}

}  // namespace

std::vector<fs::path> web_folders() {
  std::vector<fs::path> folders;
  if (const char* env = std::getenv("UMBRA_WEB_DIR"); env != nullptr && *env != '\0') {
    add_unique(&folders, env);
    return folders;
  }
  // As modules are found: an installed program uses its own installation's
  // and never the build tree's.
  add_unique(&folders, installed_web_folder());
  if (const fs::path tree = build_tree(); !tree.empty() && !std::string(UMBRA_BUILD_WEB_RELDIR).empty())
    add_unique(&folders, tree / UMBRA_BUILD_WEB_RELDIR);
  add_unique(&folders, UMBRA_INSTALL_WEB_DIR);
  return folders;
}

std::optional<WebProgram> find_web_program() {
  for (const fs::path& folder : web_folders()) {
    // With an error code, a folder that cannot be examined counts as lacking the files instead of
    // throwing.
    std::error_code ec;
    const fs::path script = folder / kWebScript;
    const fs::path list = folder / kWebModuleList;
    if (!fs::is_regular_file(script, ec) || !fs::is_regular_file(list, ec)) continue;
    std::ifstream in(list);
    WebProgram program{script, {}};
    std::string name;
    while (std::getline(in, name)) {
      if (!name.empty()) program.modules.push_back(name);
    }
    // A list that fails in reading or names no module sends the search on to the next folder.
    if (in.bad() || program.modules.empty()) continue;
    return program;
  }
  return std::nullopt;
}

}  // namespace umbra
