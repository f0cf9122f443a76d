/*
 * Takes a saver through one complete run on a view that lives only for the call.
 */
#include "ModuleRun.h"

#include "Stage.h"

namespace umbra::test {

void RunFrames(BScreenSaver& saver, int32 width, int32 height, int32 frames) {
  Stage stage(width, height);
  saver.StartSaver(&stage.view(), false);
  for (int32 frame = 0; frame < frames; ++frame) saver.Draw(&stage.view(), frame);
  saver.StopSaver();
}

}  // namespace umbra::test
