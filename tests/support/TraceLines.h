// Reading the draw-call log a TraceCapture collects.
#pragma once

#include <string>
#include <vector>

#include "SupportDefs.h"

namespace umbra::test {

// The words of a log line, split at blanks.
std::vector<std::string> Words(const std::string& line);

// The first word of a log line: what was drawn or set.
std::string Keyword(const std::string& line);

// The lines whose first word is `keyword`.
int32 CountKeyword(const std::vector<std::string>& lines, const std::string& keyword);

}  // namespace umbra::test
