/*
 * Turns a settings description into a list of control plans in one pass over its keys. A key's
 * type picks the kind of control; a number also gets a unit chosen from its default value, then
 * bounds, step and decimals worked out from that unit's scale. The plans point into the
 * description, so it has to outlive them with its keys left in place.
 */
#include "editor/ControlModel.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace umbra {

namespace {

// The lookup goes by the declared type, so a default that is missing or held under another type
// counts as 0.
double default_number(const BMessage& defaults, const KeyDescription& key) {
  int32 i = 0;
  float f = 0;
  double d = 0;
  if (key.type == "int32" && defaults.FindInt32(key.name.c_str(), &i) == B_OK) return i;
  if (key.type == "float" && defaults.FindFloat(key.name.c_str(), &f) == B_OK) return f;
  if (key.type == "double" && defaults.FindDouble(key.name.c_str(), &d) == B_OK) return d;
  return 0;
}

}  // namespace

const char* control_kind_name(ControlKind kind) {
  switch (kind) {
    case ControlKind::kSwitch: return "switch";
    case ControlKind::kColour: return "colour";
    case ControlKind::kChoice: return "choice";
    case ControlKind::kNumber: return "number";
  }
  return "";
}

std::vector<ControlPlan> control_model(const SettingsDescription& description, const BMessage& defaults) {
  std::vector<ControlPlan> model;
  for (const KeyDescription& key : description.keys) {
    if (!key.used) continue;  // saved, never read: nothing to set
    ControlPlan c;
    c.key = &key;
    if (key.type == "bool") {
      c.kind = ControlKind::kSwitch;
    } else if (key.type == "color") {
      c.kind = ControlKind::kColour;
    } else if (key.type == "int32" && !key.choices.empty()) {
      // Only an int32 with choices becomes a choice; a float or double that lists choices still
      // falls through to a number.
      c.kind = ControlKind::kChoice;
    } else if (key.type == "int32" || key.type == "float" || key.type == "double") {
      const bool whole = key.type == "int32";
      c.kind = ControlKind::kNumber;
      c.unit = shown_unit(key, default_number(defaults, key));
      c.low = key.min ? *key.min : whole ? std::numeric_limits<int32>::min() : -1e9;
      c.high = key.max ? *key.max : whole ? std::numeric_limits<int32>::max() : 1e9;
      const double scale = static_cast<double>(c.unit.scale);
      // A whole step of what is shown: 1 ms, 1 s, 1 colour; a hundredth of
      // the range for a fraction.
      c.step = whole ? 1 : (c.high - c.low) / 100 / scale;
      c.digits = whole ? c.unit.decimals : 4;
      // With a scale of 1000, bounds of 0 and 5000 show as 0 to 5, where a step of 1 would leave
      // only five steps; 0.1 gives fifty.
      if (whole && c.unit.scale > 1 && (c.high - c.low) / scale < 10) c.step = 0.1;
    } else {
      continue;  // raw data: not editable here
    }
    c.note = c.kind == ControlKind::kNumber ? c.unit.unit : key.unit;
    if (const std::string range = c.kind == ControlKind::kNumber ? shown_range_text(key, c.unit) : "";
        !range.empty())
      c.note += (c.note.empty() ? "" : ", ") + range;
    model.push_back(std::move(c));
  }
  return model;
}

}  // namespace umbra
