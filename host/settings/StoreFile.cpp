#include "settings/StoreFile.h"

#include <cstdint>
#include <sstream>
#include <vector>

#include <toml++/toml.h>

#include "base/PrintableText.h"
#include "settings/FieldText.h"
#include "settings/FieldType.h"
#include "settings/HexText.h"

namespace umbra {

namespace {

constexpr int64_t kFormatVersion = 1;

toml::table field_table(const BMessage& record, const char* name, type_code code) {
  const void* data = nullptr;
  ssize_t size = 0;
  record.FindData(name, code, &data, &size);
  const FieldType type = field_type_of(code, size);
  toml::table t;
  t.insert("name", name);
  t.insert("type", field_type_name(type));
  if (type.raw) {
    t.insert("value", hex_text(data, static_cast<size_t>(size)));
    return t;
  }
  switch (code) {
    case B_INT32_TYPE: {
      int32 v = 0;
      record.FindInt32(name, &v);
      t.insert("value", static_cast<int64_t>(v));
      break;
    }
    case B_BOOL_TYPE: {
      bool v = false;
      record.FindBool(name, &v);
      t.insert("value", v);
      break;
    }
    case B_FLOAT_TYPE: {
      float v = 0;
      record.FindFloat(name, &v);
      t.insert("value", static_cast<double>(v));
      break;
    }
    case B_DOUBLE_TYPE: {
      double v = 0;
      record.FindDouble(name, &v);
      t.insert("value", v);
      break;
    }
    default:  // B_RGB_COLOR_TYPE
      t.insert("value", "#" + hex_text(data, static_cast<size_t>(size)));
      break;
  }
  return t;
}

std::string where(const std::string& source, int line) { return source + ":" + std::to_string(line) + ": "; }
std::string where(const std::string& source, const toml::node& node) {
  return where(source, static_cast<int>(node.source().begin.line));
}

// The end of the string that opens at `at` (one past its closing quote), or
// npos when it does not close; `line` counts the line ends inside.
size_t string_end(const std::string& text, size_t at, int* line) {
  const char quote = text[at];
  const bool multiline = text.compare(at, 3, std::string(3, quote)) == 0;
  const bool escapes = quote == '"';
  for (size_t i = at + (multiline ? 3 : 1); i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n') {
      if (!multiline) return i;  // the parser reports the open string
      ++*line;
    } else if (escapes && c == '\\') {
      if (i + 1 < text.size() && text[i + 1] == '\n') ++*line;
      ++i;
    } else if (c == quote) {
      if (!multiline) return i + 1;
      if (text.compare(i, 3, std::string(3, quote)) == 0) {
        // Up to two more quotes belong to the string.
        size_t end = i + 3;
        while (end < text.size() && end < i + 5 && text[end] == quote) ++end;
        return end;
      }
    }
  }
  return std::string::npos;
}

bool bare_key_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// The line where the text nests deeper than kMaxStoreFileNesting, or 0.
// toml++ descends once a level (each part of a dotted key, each array and
// inline table) and runs out of stack on a deep enough file: a.a.a…a = 1
// with 32 000 parts is 64 KB. So the levels are counted before it reads the
// text, generously: a table header's levels are not added to its keys'.
// Strings and comments are skipped; anything that is not TOML is left for
// the parser to report.
int too_deep_line(const std::string& text) {
  int line = 1;
  std::vector<int> levels;  // what each open bracket or brace adds
  int open = 0;             // their sum
  int dots = 0;             // the dots of the key (or number) being read
  int keyDots = 0;          // the dots of the key before the last '='
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"' || c == '\'') {
      const size_t end = string_end(text, i, &line);
      if (end == std::string::npos) return 0;
      i = end - 1;
    } else if (c == '#') {
      while (i + 1 < text.size() && text[i + 1] != '\n') ++i;
    } else if (c == '.') {
      if (open + ++dots > kMaxStoreFileNesting) return line;
    } else if (c == '=') {
      keyDots = dots;
      dots = 0;
    } else if (c == '[' || c == '{') {
      levels.push_back(keyDots + 1);
      open += levels.back();
      if (open > kMaxStoreFileNesting) return line;
      dots = keyDots = 0;
    } else if (c == ']' || c == '}') {
      if (!levels.empty()) {
        open -= levels.back();
        levels.pop_back();
      }
      dots = keyDots = 0;
    } else if (!bare_key_char(c) && c != ' ' && c != '\t') {
      if (c == '\n') ++line;
      dots = keyDots = 0;
    }
  }
  return 0;
}

bool add_field(const toml::table& t, const std::string& source, BMessage* record, std::string* error) {
  const auto* name = t.get_as<std::string>("name");
  const auto* typeWord = t.get_as<std::string>("type");
  const toml::node* value = t.get("value");
  if (!name || !typeWord || !value) {
    *error = where(source, t) + "a field needs a name, a type and a value";
    return false;
  }
  const std::string& n = name->get();
  if (!valid_field_name(n)) {
    *error = where(source, *name) + "field name \"" + n + "\" is not a key (letters, digits, '_', '-' and '.')";
    return false;
  }
  if (record->GetInfo(n.c_str(), nullptr) == B_OK) {
    *error = where(source, *name) + "field \"" + n + "\" appears twice";
    return false;
  }
  FieldType type;
  if (!parse_field_type_name(typeWord->get(), &type)) {
    *error = where(source, *typeWord) + "unknown type \"" + typeWord->get() + "\"";
    return false;
  }
  auto bad = [&](const char* what) {
    *error = where(source, *value) + "field \"" + n + "\": " + what;
    return false;
  };
  const char* key = n.c_str();
  if (type.raw) {
    const auto* v = value->as_string();
    if (!v || !add_field_value(record, key, type, v->get())) return bad("data is written as hex bytes");
    return true;
  }
  status_t s = B_OK;
  switch (type.code) {
    case B_INT32_TYPE: {
      const auto* v = value->as_integer();
      if (!v) return bad("value is not an integer");
      if (v->get() < INT32_MIN || v->get() > INT32_MAX) return bad("value is out of the int32 range");
      s = record->AddInt32(key, static_cast<int32>(v->get()));
      break;
    }
    case B_BOOL_TYPE: {
      const auto* v = value->as_boolean();
      if (!v) return bad("value is not true or false");
      s = record->AddBool(key, v->get());
      break;
    }
    case B_FLOAT_TYPE:
    case B_DOUBLE_TYPE: {
      double d;
      if (const auto* f = value->as_floating_point()) d = f->get();
      else if (const auto* i = value->as_integer()) d = static_cast<double>(i->get());
      else return bad("value is not a number");
      s = type.code == B_FLOAT_TYPE ? record->AddFloat(key, static_cast<float>(d)) : record->AddDouble(key, d);
      break;
    }
    default: {  // B_RGB_COLOR_TYPE, in the one form this file writes
      const auto* v = value->as_string();
      if (!v || v->get().size() != 9 || v->get()[0] != '#' || !add_field_value(record, key, type, v->get()))
        return bad("a colour is written \"#rrggbbaa\"");
      break;
    }
  }
  if (s != B_OK) return bad("cannot be stored");
  return true;
}

bool parse_fields(const std::string& text, const std::string& source, BMessage* record, std::string* error) {
  if (const int line = too_deep_line(text)) {
    *error = where(source, line) + "nested deeper than " + std::to_string(kMaxStoreFileNesting) + " levels";
    return false;
  }
  toml::table root;
  try {
    root = toml::parse(text, source);
  } catch (const toml::parse_error& e) {
    *error = where(source, static_cast<int>(e.source().begin.line)) + std::string(e.description());
    return false;
  }
  if (const toml::node* f = root.get("format")) {
    const auto* v = f->as_integer();
    if (!v || v->get() != kFormatVersion) {
      *error = where(source, *f) + "unknown format (this umbra reads format 1)";
      return false;
    }
  }
  const toml::node* fields = root.get("field");
  if (!fields) return true;
  const toml::array* list = fields->as_array();
  if (!list) {
    *error = where(source, *fields) + "\"field\" must be a list of [[field]] tables";
    return false;
  }
  for (const toml::node& item : *list) {
    const toml::table* t = item.as_table();
    if (!t) {
      *error = where(source, item) + "\"field\" must be a list of [[field]] tables";
      return false;
    }
    if (!add_field(*t, source, record, error)) return false;
  }
  return true;
}

}  // namespace

std::string format_settings_file(const std::string& module, const BMessage& record) {
  toml::array fields;
  const char* name = nullptr;
  type_code type = 0;
  for (int32 i = 0; record.GetInfo(B_ANY_TYPE, i, &name, &type) == B_OK; ++i)
    fields.push_back(field_table(record, name, type));
  toml::table root;
  root.insert("format", kFormatVersion);
  root.insert("module", module);
  root.insert("field", std::move(fields));
  std::ostringstream out;
  out << "# Settings of the Umbra module " << module << ", kept by umbra.\n"
      << "# Each field: name, type (" << named_field_types() << ", data:<code>), value.\n\n"
      << toml::toml_formatter(root) << "\n";
  return out.str();
}

bool parse_settings_file(const std::string& text, const std::string& source, BMessage* record,
                         std::string* error) {
  record->MakeEmpty();
  if (parse_fields(text, source, record, error)) return true;
  // The error quotes the file; whoever prints it prints it safely.
  *error = printable(*error);
  record->MakeEmpty();
  return false;
}

}  // namespace umbra
