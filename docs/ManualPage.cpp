// Writes the installed manual page: docs/umbra.1 with the marker line
// replaced by a section for each module, made by the host's own reader of
// the settings descriptions from the built plug-ins and their descriptions,
// so that the page says what `umbra settings --describe` says.
//
//   umbra_manual_page TEMPLATE OUTPUT PLUGIN...
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "base/HostError.h"
#include "plugin/ModuleInstance.h"
#include "plugin/Plugin.h"
#include "run/TraceMute.h"
#include "settings/SettingsDescription.h"
#include "settings/SettingsManual.h"

namespace {

constexpr const char* kMarker = ".\\\" @MODULE_SETTINGS@";

std::string module_section(const std::filesystem::path& file) {
  const std::string name = file.stem().string();
  const std::unique_ptr<umbra::Plugin> plugin = umbra::Plugin::Load(file, name);
  BMessage defaults;
  {
    umbra::TraceMute mute;
    umbra::ModuleInstance instance(*plugin, BMessage());
    defaults = instance.Save();
  }
  const umbra::SettingsDescription description =
      umbra::load_description(umbra::description_file(file), defaults);
  // Every module of this tree has a description: a broken one, or a broken
  // entry, fails the build rather than leave keys undescribed in the manual.
  if (!description.problems.empty()) throw umbra::failure(description.problems.front());
  return umbra::manual_section(name, description, defaults);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: umbra_manual_page TEMPLATE OUTPUT PLUGIN...\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::ostringstream page;
  page << in.rdbuf();
  std::string text = page.str();
  const size_t marker = text.find(std::string(kMarker) + "\n");
  if (!in || marker == std::string::npos) {
    std::fprintf(stderr, "umbra_manual_page: %s: no line %s\n", argv[1], kMarker);
    return 1;
  }
  std::string sections;
  try {
    for (int i = 3; i < argc; ++i) sections += module_section(argv[i]);
  } catch (const umbra::HostError& e) {
    std::fprintf(stderr, "umbra_manual_page: %s\n", e.what());
    return 1;
  }
  text.replace(marker, std::string(kMarker).size() + 1, sections);
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) {
    std::fprintf(stderr, "umbra_manual_page: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
