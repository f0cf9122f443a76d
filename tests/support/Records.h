// Building settings records and reading back what a module saved. To see a
// whole record as text, use umbra::format_record (RecordFormat.h).
#pragma once

#include "GraphicsDefs.h"
#include "Message.h"
#include "ScreenSaver.h"

namespace umbra::test {

// A colour field as the modules store it: four bytes of the colour type.
void AddColor(BMessage& record, const char* name, rgb_color color);

// The int32 `name` of the record `saver` saves; 0x5A5A5A5A if it saves none.
int32 SavedInt(const BScreenSaver& saver, const char* name);

}  // namespace umbra::test
