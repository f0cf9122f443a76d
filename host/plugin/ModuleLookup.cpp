#include "plugin/ModuleLookup.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <system_error>

#include "base/HostError.h"
#include "base/ProgramPlace.h"
#include "base/Suggestion.h"

namespace fs = std::filesystem;

namespace umbra {

namespace {

constexpr const char* kPluginExtension = ".so";
// Below ~/.local and /usr/local: where modules built with the kit install.
constexpr const char* kKitModuleFolder = "lib/umbra/modules";

bool ends_with(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

void add_unique(std::vector<fs::path>* folders, const fs::path& folder) {
  if (folder.empty()) return;
  const fs::path clean = folder.lexically_normal();
  if (std::find(folders->begin(), folders->end(), clean) == folders->end()) folders->push_back(clean);
}

// The installation's module folder relative to this program's prefix
// (<prefix>/bin/umbra → <prefix>/lib/.../umbra/modules), so that a moved
// installation still finds its plug-ins.
fs::path installed_module_folder() {
  const fs::path exe = program_file();
  if (!exe.has_parent_path()) return {};
  return exe.parent_path().parent_path() / UMBRA_INSTALL_MODULE_RELDIR;
}

bool same_ignoring_case(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// A name that is no module is a mistake on the command line (status 2).
[[noreturn]] void unknown_module(const std::string& name, const std::vector<std::string>& known) {
  throw usage_error("no module named \"" + name + "\"" + did_you_mean(name, known) +
                    " (looked in: " + module_folders_text() + "; see 'umbra list')");
}

}  // namespace

std::vector<fs::path> module_folders() {
  std::vector<fs::path> folders;
  if (const char* env = std::getenv("UMBRA_MODULE_PATH")) {
    const std::string path = env;
    size_t begin = 0;
    while (begin <= path.size()) {
      size_t end = path.find(':', begin);
      if (end == std::string::npos) end = path.size();
      add_unique(&folders, path.substr(begin, end - begin));
      begin = end + 1;
    }
  }
  // An installed program finds its own installation's plug-ins, and never
  // those of the tree it was built in; in the build tree the first folder
  // is missing. Before its own, those that modules built with the kit
  // install into (see cmake/UmbraConfig.cmake.in): the user's, then the
  // machine's, which no package owns. The build's program leaves both out,
  // so that what a machine has installed never sways a build's tests.
  const fs::path tree = build_tree();
  if (tree.empty()) {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/')
      add_unique(&folders, fs::path(home) / ".local" / kKitModuleFolder);
    add_unique(&folders, fs::path("/usr/local") / kKitModuleFolder);
  }
  add_unique(&folders, installed_module_folder());
  if (!tree.empty()) add_unique(&folders, tree / UMBRA_BUILD_MODULE_RELDIR);
  add_unique(&folders, UMBRA_INSTALL_MODULE_DIR);
  return folders;
}

std::string module_folders_text() {
  // Folders that are not there hold nothing worth naming; the search still
  // tries them, as one may appear.
  std::string text;
  for (const fs::path& folder : module_folders()) {
    std::error_code ec;
    if (fs::is_directory(folder, ec)) text += (text.empty() ? "" : ", ") + folder.string();
  }
  return text.empty() ? "no module folder exists" : text;
}

ModuleFile find_module(const std::string& nameOrPath) {
  if (nameOrPath.empty()) throw usage_error("empty module name");
  if (nameOrPath.find('/') != std::string::npos || ends_with(nameOrPath, kPluginExtension)) {
    const fs::path file = nameOrPath;
    std::string name = file.filename().string();
    if (ends_with(name, kPluginExtension)) name.resize(name.size() - std::string(kPluginExtension).size());
    return ModuleFile{name, file};
  }
  for (const fs::path& folder : module_folders()) {
    const fs::path file = folder / (nameOrPath + kPluginExtension);
    std::error_code ec;
    if (fs::exists(file, ec)) return ModuleFile{nameOrPath, file};
  }
  // A name in the wrong case is the module when no other differs only in case.
  const std::vector<ModuleFile> modules = all_modules();
  std::vector<std::string> names;
  std::vector<const ModuleFile*> byCase;
  for (const ModuleFile& module : modules) {
    names.push_back(module.name);
    if (same_ignoring_case(module.name, nameOrPath)) byCase.push_back(&module);
  }
  if (byCase.size() == 1) return *byCase.front();
  unknown_module(nameOrPath, names);
}

std::vector<ModuleFile> all_modules() {
  std::map<std::string, fs::path> found;
  for (const fs::path& folder : module_folders()) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) continue;
    for (const fs::directory_entry& entry : it) {
      const std::string file = entry.path().filename().string();
      if (!ends_with(file, kPluginExtension) || file.size() == std::string(kPluginExtension).size()) continue;
      std::error_code kind;
      if (entry.is_directory(kind)) continue;
      const std::string name = file.substr(0, file.size() - std::string(kPluginExtension).size());
      found.emplace(name, entry.path());  // keeps an earlier folder's entry
    }
  }
  std::vector<ModuleFile> modules;
  for (const auto& [name, file] : found) modules.push_back(ModuleFile{name, file});
  return modules;
}

}  // namespace umbra
