/*
 * Breaks log lines into words and counts lines by their leading word.
 */
#include "TraceLines.h"

#include <sstream>

namespace umbra::test {

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// Without a blank, find gives npos and substr returns the whole line.
std::string Keyword(const std::string& line) { return line.substr(0, line.find(' ')); }

int32 CountKeyword(const std::vector<std::string>& lines, const std::string& keyword) {
  int32 n = 0;
  for (const auto& l : lines) n += Keyword(l) == keyword;
  return n;
}

}  // namespace umbra::test
