// A shared library built against the kit that is no plug-in: it exports
// something else.
#include "ScreenSaver.h"

extern "C" __attribute__((visibility("default"))) int umbra_not_a_factory() { return 42; }
