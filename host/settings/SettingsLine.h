// The command a gallery card shows: `umbra settings MODULE --set KEY=VALUE
// ...`, which stores the settings the card shows. The gallery writes it for
// each card and the page's program (web/) builds it again whenever a control
// changes, from this one file, so that both write the same words.
#pragma once

#include <string>

#include "Message.h"

namespace umbra {

// `word` as a POSIX shell reads it back as one word: as it is when it holds
// only characters no shell treats specially, else in single quotes.
std::string shell_word(const std::string& word);

// "umbra settings MODULE --set KEY=VALUE ..." with a --set for each field of
// `shown` whose value differs from that of `defaults`, in the record's
// order and in the form `umbra settings` prints; "umbra settings MODULE
// --reset" when none differs. Fields --set cannot write (raw data, a
// name with '=' or ':', or one the defaults lack or type otherwise) are
// left out.
std::string settings_line(const std::string& module, const BMessage& defaults, const BMessage& shown);

}  // namespace umbra
