// Running a module instance the way the host runs it.
#pragma once

#include "ScreenSaver.h"

namespace umbra::test {

// One run on a fresh width x height stage: StartSaver (not a preview), the
// frames 0 .. frames - 1, StopSaver. The stage goes with the run.
void RunFrames(BScreenSaver& saver, int32 width, int32 height, int32 frames);

}  // namespace umbra::test
