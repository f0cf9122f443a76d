// The modules linked into the gallery's program, by name, with their
// factories.
#pragma once

#include "ScreenSaver.h"
#include "SupportDefs.h"

namespace umbra::web {

struct ModuleEntry {
  const char* name;
  instantiate_screen_saver_func factory;
};

// In name order.
extern const ModuleEntry kModules[];
extern const int32 kModuleCount;

}  // namespace umbra::web
