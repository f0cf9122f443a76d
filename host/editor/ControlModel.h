// Which control the editor makes for each key of a description, and with
// what range and unit: kept apart from the widgets so that what the window
// shows can be checked against the description without a display.
#pragma once

#include <string>
#include <vector>

#include "Message.h"
#include "settings/SettingsDescription.h"
#include "settings/ShownUnit.h"

namespace umbra {

enum class ControlKind { kSwitch, kColour, kChoice, kNumber };

struct ControlPlan {
  const KeyDescription* key = nullptr;  // into the description given
  ControlKind kind = ControlKind::kNumber;
  // kNumber: the unit values are shown in (a time in ms or s), the bounds
  // in stored units (the key's range where it has one), and the spin
  // button's step and decimals in the shown unit.
  ShownUnit unit;
  double low = 0, high = 0, step = 1;
  int digits = 0;
  // The shown unit and (but for choices, which the drop-down names) the
  // range in it, shown beside the control.
  std::string note;
};

// "switch", "colour", "choice" or "number".
const char* control_kind_name(ControlKind kind);

// One control per key the module reads, in the description's order; keys it
// never reads, and raw data, get none. `defaults` decide a time's unit.
std::vector<ControlPlan> control_model(const SettingsDescription& description, const BMessage& defaults);

}  // namespace umbra
