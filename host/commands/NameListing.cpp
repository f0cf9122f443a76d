/*
 * Declares the two name-only flags and writes one name at a time in the form they ask for.
 */
#include "commands/NameListing.h"

#include <cstdio>

#include "base/ResultOutput.h"

namespace umbra {

void NameListing::Options(OptionList& options) {
  options.Flag("--names", &fNames, "only the names, one a line (default the whole listing)");
  options.Flag("-z,--null", &fNull,
               "only the names, each ended by a NUL byte instead of a newline, for names of any bytes "
               "(default the whole listing)");
}

void NameListing::Print(const std::string& name) const {
  std::FILE* out = result_output();
  std::fwrite(name.data(), 1, name.size(), out);
  // With both flags given the NUL wins, as only fNull is looked at.
  std::fputc(fNull ? '\0' : '\n', out);
}

}  // namespace umbra
