#include "base/Suggestion.h"

#include <algorithm>
#include <cctype>
#include <limits>

namespace umbra {

namespace {

char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Optimal string alignment distance: insertions, deletions, substitutions
// and swaps of neighbours each cost one.
size_t distance(const std::string& a, const std::string& b) {
  const size_t n = a.size(), m = b.size();
  std::vector<std::vector<size_t>> d(n + 1, std::vector<size_t>(m + 1));
  for (size_t i = 0; i <= n; ++i) d[i][0] = i;
  for (size_t j = 0; j <= m; ++j) d[0][j] = j;
  for (size_t i = 1; i <= n; ++i) {
    for (size_t j = 1; j <= m; ++j) {
      const size_t cost = lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      if (i > 1 && j > 1 && lower(a[i - 1]) == lower(b[j - 2]) && lower(a[i - 2]) == lower(b[j - 1]))
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[n][m];
}

}  // namespace

std::vector<std::string> closest_names(const std::string& given, const std::vector<std::string>& candidates) {
  // A slip is a third of the word at most (one letter in a short word):
  // beyond that a suggestion is more often a guess than a help.
  const size_t allowed = std::max<size_t>(1, given.size() / 3);
  size_t best = std::numeric_limits<size_t>::max();
  std::vector<std::string> names;
  for (const std::string& candidate : candidates) {
    if (given.size() > 1000 || candidate.size() > 1000) continue;
    const size_t d = distance(given, candidate);
    if (d > allowed || d > best) continue;
    if (d < best) names.clear();
    best = d;
    if (std::find(names.begin(), names.end(), candidate) == names.end()) names.push_back(candidate);
  }
  return names;
}

std::string did_you_mean(const std::string& given, const std::vector<std::string>& candidates) {
  const std::vector<std::string> names = closest_names(given, candidates);
  if (names.empty()) return "";
  std::string text = " (did you mean ";
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += i + 1 == names.size() ? " or " : ", ";
    text += "\"" + names[i] + "\"";
  }
  return text + "?)";
}

}  // namespace umbra
