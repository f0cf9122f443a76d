// A module's settings as a section of the manual page: one entry per key of
// its defaults, with the description's label, meaning, unit, range or
// choices, and the default. The build writes every module's section into
// the installed page from the same descriptions the host reads.
#pragma once

#include <string>

#include "Message.h"
#include "settings/SettingsDescription.h"

namespace umbra {

// Text made safe for roff: backslashes, hyphens as minus signs, a leading
// '.' or '\'', and every character beyond ASCII as \[uXXXX].
std::string roff_text(const std::string& text);

// ".SS <module>" and a ".TP" entry for each key of `description`, in its
// order: "\fBkey\fR (type, default \fIvalue\fR)" over the label and
// meaning, then the unit, the range or the choices; a key the module never
// reads says so.
std::string manual_section(const std::string& module, const SettingsDescription& description,
                           const BMessage& defaults);

}  // namespace umbra
