// The configuration panel every module fills for the host.
#pragma once

#include "ScreenSaver.h"

namespace umbra::test {

enum class Credits { kAnyText, kNotEmpty };

// Fills a 300 x 200 view between StartConfig and StopConfig and checks it
// holds exactly a BStringView reading `title` and a read-only BTextView of
// credits (with some text, for Credits::kNotEmpty).
void ExpectPanel(BScreenSaver& saver, const char* title, Credits credits);

}  // namespace umbra::test
