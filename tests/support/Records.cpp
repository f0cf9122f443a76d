/*
 * Adds colour fields to messages and reads single integers back out of a saver's freshly saved
 * state.
 */
#include "Records.h"

namespace umbra::test {

void AddColor(BMessage& record, const char* name, rgb_color color) {
  record.AddData(name, B_RGB_COLOR_TYPE, &color, sizeof color);
}

int32 SavedInt(const BScreenSaver& saver, const char* name) {
  BMessage saved;
  saver.SaveState(&saved);
  int32 v = 0x5A5A5A5A;
  saved.FindInt32(name, &v);
  return v;
}

}  // namespace umbra::test
