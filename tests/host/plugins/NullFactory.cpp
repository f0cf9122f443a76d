// A plug-in whose factory gives nothing back.
#include "ScreenSaver.h"

extern "C" __attribute__((visibility("default"))) BScreenSaver* instantiate_screen_saver(BMessage*, image_id) {
  return nullptr;
}
