/*
 * Turns lines of text into typed fields of a message and back. Reading splits each line at
 * whitespace into a name, a type and value words, and one helper picks the conversion by type and
 * adds the field. Number and hex helpers refuse a word unless all of it converts, and the first
 * refusal ends the parse with that line's number. Writing leaves the form of each line to the
 * shared record formatter.
 */
#include "RecordText.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <vector>

#include "settings/RecordFormat.h"

namespace umbra::web {

namespace {

bool parse_long(const std::string& text, long long lowest, long long highest, long long* out) {
  if (text.empty()) return false;
  char* end = nullptr;
  // strtoll reports overflow through errno but doesn't clear it on success, so a stale value would
  // refuse a good number. In "12abc" it stops at the 'a', which the check on `end` catches.
  errno = 0;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  if (*end != '\0' || errno != 0 || v < lowest || v > highest) return false;
  *out = v;
  return true;
}

bool parse_double(const std::string& text, double* out) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(text.c_str(), &end);
  // strtod reads "nan" and "inf" as valid numbers, so they are refused here by value.
  if (*end != '\0' || errno == ERANGE || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool parse_hex_bytes(const std::string& text, std::vector<uint8>* out) {
  if (text.size() % 2 != 0) return false;
  for (size_t i = 0; i < text.size(); i += 2) {
    const int hi = hex_digit(text[i]), lo = hex_digit(text[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out->push_back(static_cast<uint8>(hi * 16 + lo));
  }
  return true;
}

// One line's value into the record; false when it does not parse.
bool add_value(BMessage* record, const std::string& name, const std::string& type,
               const std::vector<std::string>& words) {
  const std::string first = words.empty() ? std::string() : words[0];
  if (type == "int32") {
    long long v;
    if (words.size() != 1 ||
        !parse_long(first, std::numeric_limits<int32>::min(), std::numeric_limits<int32>::max(), &v))
      return false;
    return record->AddInt32(name.c_str(), static_cast<int32>(v)) == B_OK;
  }
  if (type == "bool") {
    if (words.size() != 1 || (first != "true" && first != "false")) return false;
    return record->AddBool(name.c_str(), first == "true") == B_OK;
  }
  if (type == "float") {
    double v;
    // The range is checked while the value is still a double, because narrowing one beyond float's
    // range is undefined: 1e39 is refused here.
    if (words.size() != 1 || !parse_double(first, &v) || std::fabs(v) > std::numeric_limits<float>::max())
      return false;
    return record->AddFloat(name.c_str(), static_cast<float>(v)) == B_OK;
  }
  if (type == "double") {
    double v;
    if (words.size() != 1 || !parse_double(first, &v)) return false;
    return record->AddDouble(name.c_str(), v) == B_OK;
  }
  if (type == "color") {
    if (words.size() != 3 && words.size() != 4) return false;
    // Alpha starts opaque and is overwritten only by a fourth word: "1 2 3" gives 1, 2, 3, 255.
    uint8 c[4] = {0, 0, 0, 255};
    for (size_t i = 0; i < words.size(); ++i) {
      long long v;
      if (!parse_long(words[i], 0, 255, &v)) return false;
      c[i] = static_cast<uint8>(v);
    }
    return record->AddData(name.c_str(), B_RGB_COLOR_TYPE, c, 4) == B_OK;
  }
  if (type.rfind("data:", 0) == 0) {
    const std::string code = type.substr(5);
    // No value word is allowed here: `first` is then empty and parses to zero bytes.
    if (code.size() != 8 || words.size() > 1) return false;
    std::vector<uint8> codeBytes, bytes;
    if (!parse_hex_bytes(code, &codeBytes) || !parse_hex_bytes(first, &bytes)) return false;
    // The first byte of the code goes to the top, so "41424344" becomes 0x41424344.
    const type_code t = (static_cast<type_code>(codeBytes[0]) << 24) | (static_cast<type_code>(codeBytes[1]) << 16) |
                        (static_cast<type_code>(codeBytes[2]) << 8) | codeBytes[3];
    return record->AddData(name.c_str(), t, bytes.data(), static_cast<ssize_t>(bytes.size()), false) == B_OK;
  }
  return false;
}

}  // namespace

bool parse_record_text(const std::string& text, BMessage* record, std::string* error) {
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    std::istringstream in(line);
    std::string name, type, word;
    std::vector<std::string> words;
    // A blank line has already been counted, so error numbers match the text. A line with only a
    // name goes on with an empty type, which add_value refuses.
    if (!(in >> name)) continue;
    in >> type;
    while (in >> word) words.push_back(word);
    if (!add_value(record, name, type, words)) {
      *error = "line " + std::to_string(number) + ": bad field \"" + line + "\"";
      return false;
    }
  }
  return true;
}

std::string record_text(const BMessage& record) {
  std::string out;
  for (const std::string& line : format_record(record)) out += line + "\n";
  return out;
}

}  // namespace umbra::web
