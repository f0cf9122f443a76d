/*
 * Turns a settings description and the module's defaults into roff source. manual_section gathers
 * each key's sentences as plain text and passes them through roff_text once, at the end; only the
 * markup it writes itself, such as the font changes, bypasses that step. roff_text in turn hands
 * bytes beyond ASCII to next_code_point, which moves the shared index forward.
 */
#include "settings/SettingsManual.h"

#include <cstdio>

#include "settings/RecordFormat.h"

namespace umbra {

namespace {

// The code point of the UTF-8 sequence at `text[*i]`, advancing `*i` past
// it; a broken sequence gives U+FFFD for its first byte.
unsigned next_code_point(const std::string& text, size_t* i) {
  const auto byte = [&](size_t at) { return static_cast<unsigned char>(text[at]); };
  const unsigned first = byte(*i);
  // The lead byte tells how many bytes follow; -1 marks a continuation byte, which cannot start a
  // sequence.
  const int extra = first >= 0xf0 ? 3 : first >= 0xe0 ? 2 : first >= 0xc0 ? 1 : -1;
  if (extra < 0 || *i + static_cast<size_t>(extra) >= text.size()) {
    ++*i;
    return 0xfffd;
  }
  // The mask keeps the lead byte's payload: five bits for two bytes, four for three, three for
  // four. For C3 A9 that is 3, then 3 << 6 | 0x29 = 0xE9.
  unsigned code = first & (0x3f >> extra);
  for (int k = 1; k <= extra; ++k) {
    const unsigned next = byte(*i + static_cast<size_t>(k));
    if ((next & 0xc0) != 0x80) {
      ++*i;
      return 0xfffd;
    }
    code = (code << 6) | (next & 0x3f);
  }
  *i += static_cast<size_t>(extra) + 1;
  return code;
}

}  // namespace

std::string roff_text(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      char code[16];
      // next_code_point has already advanced i, hence the continue past the increment below.
      std::snprintf(code, sizeof code, "\\[u%04X]", next_code_point(text, &i));
      out += code;
      continue;
    }
    // A control character counts only at the start of a line, and newlines become spaces, so
    // checking for an empty `out` is enough.
    if (c == '\\') out += "\\e";
    else if (c == '-') out += "\\-";
    else if (c == '\n') out += ' ';  // one entry, one line of source
    else if ((c == '.' || c == '\'') && out.empty()) out += std::string("\\&") + text[i];
    else out += text[i];
    ++i;
  }
  return out;
}

std::string manual_section(const std::string& module, const SettingsDescription& description,
                           const BMessage& defaults) {
  std::string out = ".SS " + roff_text(module) + "\n";
  for (const KeyDescription& key : description.keys) {
    out += ".TP\n\\fB" + roff_text(key.name) + "\\fR (" + roff_text(key.type);
    const std::string value = settable_value(defaults, key.name.c_str());
    if (!value.empty()) out += ", default \\fI" + roff_text(value) + "\\fR";
    out += ")\n";
    std::string text;
    if (!key.label.empty()) text = key.label + ". ";
    text += key.meaning;
    if (!key.unit.empty()) text += (text.empty() ? "" : " ") + std::string("Unit: ") + key.unit + ".";
    // Choices go first and exclude the range branch, since range_text would list them a second
    // time.
    if (!key.choices.empty()) {
      text += (text.empty() ? "" : " ") + std::string("One of ");
      for (size_t i = 0; i < key.choices.size(); ++i)
        text += (i ? ", " : "") + std::to_string(key.choices[i].value) + " (" + key.choices[i].name + ")";
      text += ".";
    } else if (const std::string range = range_text(key); !range.empty()) {
      text += (text.empty() ? "" : " ") + std::string("Range: ") + range + ".";
    }
    if (!key.used) text += (text.empty() ? "" : " ") + std::string(module + " saves it but never reads it.");
    // Keeps the .TP entry from having no body.
    if (text.empty()) text = "Not described.";
    out += roff_text(text) + "\n";
  }
  return out;
}

}  // namespace umbra
