/*
 * Turns a settings description into plans for the editor's controls, in key order. The key's type
 * picks the kind, and for int32 the presence of choices does too. The plans point into the
 * description, which must outlive them unmoved.
 */
#include "editor/ControlModel.h"

#include <limits>
#include <utility>

namespace umbra {

const char* control_kind_name(ControlKind kind) {
  switch (kind) {
    case ControlKind::kSwitch: return "switch";
    case ControlKind::kColour: return "colour";
    case ControlKind::kChoice: return "choice";
    case ControlKind::kNumber: return "number";
  }
  return "";
}

std::vector<ControlPlan> control_model(const SettingsDescription& description) {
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
      c.kind = ControlKind::kChoice;
    } else if (key.type == "int32" || key.type == "float" || key.type == "double") {
      const bool whole = key.type == "int32";
      c.kind = ControlKind::kNumber;
      // A missing bound is filled in on its own: the int32 limit for whole numbers, plus or minus
      // 1e9 for the rest.
      c.low = key.min ? *key.min : whole ? std::numeric_limits<int32>::min() : -1e9;
      c.high = key.max ? *key.max : whole ? std::numeric_limits<int32>::max() : 1e9;
      // A float from 0 to 5 steps by 0.05; one without bounds steps by 2e7.
      c.step = whole ? 1 : (c.high - c.low) / 100;
      c.digits = whole ? 0 : 4;
    } else {
      continue;  // raw data: not editable here
    }
    c.note = key.unit;
    if (const std::string range = key.choices.empty() ? range_text(key) : ""; !range.empty())
      c.note += (c.note.empty() ? "" : ", ") + range;
    model.push_back(std::move(c));
  }
  return model;
}

}  // namespace umbra
