// Every module the build made, loaded: the benchmarks that run them all
// take them from here. A file that does not load is said on standard error
// and left out, so that one broken module does not hide the others.
#pragma once

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <vector>

#include "plugin/Plugin.h"

namespace umbra::bench {

// In file name order; UMBRA_BUILD_MODULE_DIR is the build's module folder.
inline std::vector<std::unique_ptr<Plugin>> load_built_modules() {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(UMBRA_BUILD_MODULE_DIR))
    if (entry.path().extension() == ".so") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  std::vector<std::unique_ptr<Plugin>> modules;
  for (const auto& file : files) {
    try {
      modules.push_back(Plugin::Load(file, file.stem().string()));
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
    }
  }
  return modules;
}

}  // namespace umbra::bench
