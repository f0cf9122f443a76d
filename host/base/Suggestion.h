// "Did you mean …" for a misspelt command, option or module name.
#pragma once

#include <string>
#include <vector>

namespace umbra {

// The candidates closest to `given` (edit distance with transpositions,
// ignoring case), if any is close enough to be a likely slip; several only
// when they are equally close.
std::vector<std::string> closest_names(const std::string& given, const std::vector<std::string>& candidates);

// " (did you mean \"render\"?)", " (did you mean \"a\" or \"b\"?)", or ""
// when nothing is close; to append to an error message.
std::string did_you_mean(const std::string& given, const std::vector<std::string>& candidates);

}  // namespace umbra
