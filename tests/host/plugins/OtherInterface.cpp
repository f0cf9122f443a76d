// A plug-in built against a kit of another plug-in interface: its note
// names UMBRA_TEST_OTHER_INTERFACE (set by the build to differ from this
// kit's), not this kit's version.
#include "PluginInterface.h"

class BMessage;
class BScreenSaver;

UMBRA_STAMP_PLUGIN_INTERFACE(UMBRA_TEST_OTHER_INTERFACE);

extern "C" __attribute__((visibility("default"))) BScreenSaver* instantiate_screen_saver(BMessage*, int) {
  return nullptr;
}
