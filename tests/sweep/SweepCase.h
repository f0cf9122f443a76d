// The cases of the settings sweep: hostile settings records, each on a view
// size for a number of frames, generated from a module's default record.
#pragma once

#include <string>
#include <vector>

#include "GraphicsDefs.h"
#include "Message.h"
#include "SupportDefs.h"
#include "base/ViewSize.h"

namespace umbra::sweep {

// One field of a record, in a form that can be both stored and written as a
// `--set` argument.
struct Setting {
  std::string name;
  type_code type = B_INT32_TYPE;  // int32, bool, float, double or colour
  int32 i = 0;
  bool b = false;
  float f = 0;
  double d = 0;
  rgb_color c{0, 0, 0, 0};
};

struct SweepCase {
  std::string module;
  std::string what;               // the change from the default record, for people
  std::vector<Setting> record;    // every field of the record, in order
  std::vector<Setting> defaults;  // the module's default record: gives --set its types
  ViewSize size;
  int32 frames = 1;
  bool preview = false;
  uint32 seed = 1;
};

// The fields of a default record that --set can write (int32, bool, float,
// double, 4-byte colour), in order.
std::vector<Setting> settings_of(const BMessage& record);

// The record a case runs with.
BMessage build_record(const std::vector<Setting>& record);

// "name=value", or "name:type=value" when the type is not the default's.
std::string set_argument(const Setting& setting, const std::vector<Setting>& defaults);

// The command that repeats the case: `umbra trace MODULE --size WxH ...`.
std::string trace_command_line(const SweepCase& c);

// True when --set refuses one of the case's values (NaN, infinities), so
// that the command line above cannot repeat it as it stands.
bool needs_store_file(const SweepCase& c);

// Every case of one module, in a fixed order:
// - the default record on every view size, full screen and preview, and
//   for 3000 frames on a 3 x 3 view;
// - each key missing, stored as another type, and holding each value of its
//   type's list (int32: 0, 1, 2, -1, 255, 256, 65536, INT32_MAX, INT32_MIN;
//   float and double: 0, -1, 1e300 (3e38 for float), NaN; bool: both;
//   colour: transparent black and opaque white), each on every view size;
// - "eraseMode" 0 to 8 with "eraseSpeed" 0 and -1 on the four tiny views;
// - every pair of keys, each holding every combination of its type's
//   extremes, for 4 frames, each pair on one view size in turn.
std::vector<SweepCase> module_cases(const std::string& module, const BMessage& defaults);

// The view sizes of the sweep and the frames run on each.
struct SweepSize {
  ViewSize size;
  int32 frames;
};
const std::vector<SweepSize>& sweep_sizes();

}  // namespace umbra::sweep
