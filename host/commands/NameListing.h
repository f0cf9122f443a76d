// The script-safe form of a listing (`list`, `monitors`): only the names,
// one a line, or each ended by a NUL byte, so that a completion or a
// script can take any name whole, spaces, quotes and `$(…)` included, and
// never has to cut a line of the human form.
#pragma once

#include <string>

#include "commands/Command.h"

namespace umbra {

class NameListing {
 public:
  // --names and -z,--null.
  void Options(OptionList& options);
  // Either was given.
  bool Wanted() const { return fNames || fNull; }
  // One name to the result output, ended as asked.
  void Print(const std::string& name) const;

 private:
  bool fNames = false;
  bool fNull = false;
};

}  // namespace umbra
