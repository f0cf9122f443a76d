// `--set KEY=VALUE` and `--set KEY:TYPE=VALUE`: one setting given on the
// command line, typed from the module's default record.
#pragma once

#include <string>
#include <vector>

#include "Message.h"

namespace umbra {

// Parses each "KEY[:TYPE]=VALUE" and writes the values into `record`, each
// replacing any field of that name (a later --set of a key wins). The type
// is that of KEY in `defaults` unless TYPE (int32, bool, float, double or
// color) forces one; VALUE is read as FieldText.h says. An unknown key, an
// unknown type or a value that does not parse is a usage error whose one
// line lists the module's keys; the record is then left as it was.
void apply_settings(const std::vector<std::string>& arguments, const BMessage& defaults,
                    const std::string& module, BMessage* record);

}  // namespace umbra
