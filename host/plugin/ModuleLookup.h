// Where modules are found: by name in the module folders, or by path.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace umbra {

struct ModuleFile {
  std::string name;  // the file's stem: "Melt" for Melt.so
  std::filesystem::path file;
};

// The folders searched, in order: each entry of $UMBRA_MODULE_PATH
// (colon-separated); for an installed program ~/.local/lib/umbra/modules
// and /usr/local/lib/umbra/modules; the installation's, found relative to
// the running program's prefix; the build's module folder (only for the
// build's own program, see build_tree); then the installation's at the
// prefix the program was configured for.
std::vector<std::filesystem::path> module_folders();

// The module folders that exist, as one text for messages: "a, b, c", or
// "no module folder exists".
std::string module_folders_text();

// A name is looked up as <folder>/<name>.so in module_folders(); an argument
// holding a '/' or ending in ".so" is taken as the plug-in's path. A name
// in another case than the file's finds it where only one file differs
// from it in case alone. A name found nowhere is a usage error (status 2)
// naming the closest modules and the folders searched.
ModuleFile find_module(const std::string& nameOrPath);

// Every plug-in in the module folders, by name; where two folders hold the
// same name, the earlier folder's wins, as find_module would pick it.
std::vector<ModuleFile> all_modules();

}  // namespace umbra
