/*
 * Joins what a module's default record says about its settings, names and types, with what a TOML
 * file beside the plug-in adds: labels, meanings, units, ranges and choices. load_description
 * reads the file and hands its text to parse_description, which begins with typed_keys and lets
 * describe fill in one key after another through describe_key. Trouble with the file ends up in
 * the problems of the result, and the keys concerned stay known by type. check_value then holds a
 * record's value against the finished KeyDescription, with range_text supplying the words.
 */
#include "settings/SettingsDescription.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <toml++/toml.h>

#include "settings/FieldType.h"
#include "settings/RecordFormat.h"
#include "settings/SettingsStore.h"

namespace fs = std::filesystem;

namespace umbra {

namespace {

// Every key of the defaults, known by its type alone.
std::vector<KeyDescription> typed_keys(const BMessage& defaults) {
  std::vector<KeyDescription> keys;
  const char* name = nullptr;
  type_code type = 0;
  for (int32 i = 0; defaults.GetInfo(B_ANY_TYPE, i, &name, &type) == B_OK; ++i) {
    const void* data = nullptr;
    ssize_t size = 0;
    // The size of the first value helps decide the type: a field with a named type's code but
    // another size is described as raw data, and so can have neither bounds nor choices.
    defaults.FindData(name, type, 0, &data, &size);
    KeyDescription key;
    key.name = name;
    key.type = field_type_name(type, size);
    keys.push_back(std::move(key));
  }
  return keys;
}

std::string where(const fs::path& source, const toml::node& node) {
  return source.string() + ":" + std::to_string(node.source().begin.line) + ": ";
}

// A description's number, integer or not.
std::optional<double> number(const toml::node* node) {
  if (!node) return std::nullopt;
  // Whole numbers are taken too, so a float key may have its bound written as 1 instead of 1.0.
  if (const auto* i = node->as_integer()) return static_cast<double>(i->get());
  if (const auto* f = node->as_floating_point()) return f->get();
  return std::nullopt;
}

// Fills `key` from its [[key]] table; false with the reason in `error`.
bool describe_key(const toml::table& t, const fs::path& source, KeyDescription* key, std::string* error) {
  // Returns true for an optional field that is absent and leaves its target alone. A failure has
  // put its reason in the error, and the chain of calls below stops there, so the first reason is
  // the one reported.
  auto text = [&](const char* field, std::string* out, bool required) {
    const toml::node* n = t.get(field);
    if (!n) {
      if (required) *error = where(source, t) + key->name + ": no " + field;
      return !required;
    }
    if (!n->is_string()) {
      *error = where(source, *n) + key->name + ": " + field + " must be text";
      return false;
    }
    *out = n->as_string()->get();
    return true;
  };
  if (!text("label", &key->label, true) || !text("meaning", &key->meaning, true) ||
      !text("unit", &key->unit, false))
    return false;

  const bool numeric = key->type == "int32" || key->type == "float" || key->type == "double";
  for (const char* bound : {"min", "max"}) {
    const toml::node* n = t.get(bound);
    if (!n) continue;
    // TOML can write inf and nan as numbers, hence the test for a finite one. The second letter of
    // the bound's name then picks the field: 'i' for min, otherwise max.
    const std::optional<double> v = number(n);
    if (!numeric || !v || !std::isfinite(*v)) {
      *error = where(source, *n) + key->name + ": " + bound + " needs a number and a key of type int32, float or double";
      return false;
    }
    (bound[1] == 'i' ? key->min : key->max) = v;
  }
  if (key->min && key->max && *key->min > *key->max) {
    *error = where(source, t) + key->name + ": min is above max";
    return false;
  }
  // Choices exclude min and max, which lets in_range and range_text look at the choices alone once
  // there are some. An empty list adds no limit.
  if (const toml::node* n = t.get("choices")) {
    const toml::array* list = n->as_array();
    if (!list || key->type != "int32" || key->min || key->max) {
      *error = where(source, *n) + key->name + ": choices are a list of {value, name} for an int32 key without min or max";
      return false;
    }
    // TOML integers have 64 bits, so 3000000000 parses but is refused here; the cast to int32
    // would change its value.
    for (const toml::node& item : *list) {
      const toml::table* c = item.as_table();
      const toml::node* value = c ? c->get("value") : nullptr;
      const toml::node* name = c ? c->get("name") : nullptr;
      if (!value || !value->as_integer() || !name || !name->as_string() ||
          value->as_integer()->get() < INT32_MIN || value->as_integer()->get() > INT32_MAX) {
        *error = where(source, item) + key->name + ": a choice is {value = <int32>, name = \"...\"}";
        return false;
      }
      key->choices.push_back({static_cast<int32>(value->as_integer()->get()), name->as_string()->get()});
    }
  }
  return true;
}

// Describes `keys` from the file's tables; false when the file has no
// [[key]] tables. Each entry that cannot be used adds a line to `problems`
// and leaves its key as it was.
bool describe(const toml::table& root, const fs::path& source, std::vector<KeyDescription>* keys,
              std::vector<std::string>* problems) {
  auto find = [&](const std::string& name) -> KeyDescription* {
    for (KeyDescription& k : *keys)
      if (k.name == name) return &k;
    return nullptr;
  };
  const toml::node* described = root.get("key");
  const toml::array* list = described ? described->as_array() : nullptr;
  // A single [key] table is no array and ends here as well. Returning false makes
  // parse_description keep the keys by type and leave described false.
  if (!list) {
    problems->push_back(source.string() + ": no [[key]] tables");
    return false;
  }
  if (const toml::node* unused = root.get("unused")) {
    if (const toml::array* names = unused->as_array()) {
      for (const toml::node& item : *names) {
        KeyDescription* key = item.as_string() ? find(item.as_string()->get()) : nullptr;
        if (key) key->used = false;
        else problems->push_back(where(source, item) + "unused names a key the module does not have");
      }
    } else {
      problems->push_back(where(source, *unused) + "unused must be a list of key names (every key counts as read)");
    }
  }
  std::vector<std::string> seen;
  for (const toml::node& item : *list) {
    const toml::table* t = item.as_table();
    const toml::node* name = t ? t->get("name") : nullptr;
    if (!name || !name->as_string()) {
      problems->push_back(where(source, item) + "a [[key]] needs a name");
      continue;
    }
    const std::string& keyName = name->as_string()->get();
    KeyDescription* key = find(keyName);
    if (!key) {
      problems->push_back(where(source, *name) + "the module has no key \"" + keyName + "\"");
      continue;
    }
    // The names met so far are kept because [[key]] tables form a plain array, in which TOML
    // itself allows the same name twice.
    if (std::find(seen.begin(), seen.end(), keyName) != seen.end()) {
      problems->push_back(where(source, *name) + "\"" + keyName + "\" is described twice (the first is used)");
      continue;
    }
    seen.push_back(keyName);
    // Filled in a copy: a key refused half way keeps nothing of its entry.
    KeyDescription filled = *key;
    std::string error;
    if (describe_key(*t, source, &filled, &error)) *key = std::move(filled);
    else problems->push_back(error + " (" + keyName + " is known by its type only)");
  }
  return true;
}

bool in_range(const KeyDescription& key, double v) {
  if (!key.choices.empty()) {
    for (const KeyChoice& c : key.choices)
      if (c.value == v) return true;
    return false;
  }
  // A float holds a bound such as 0.3 only as the float nearest to it, which
  // may lie outside the bound written.
  const bool isFloat = key.type == "float";
  // With a max of 0.3, the float nearest to it is about 0.300000012 as a double, so a stored 0.3
  // would fail against the bound as written. Narrowing the bound the same way makes the two equal.
  // A NaN fails either comparison and is out of range.
  auto bound = [isFloat](double b) { return isFloat ? static_cast<double>(static_cast<float>(b)) : b; };
  return (!key.min || v >= bound(*key.min)) && (!key.max || v <= bound(*key.max));
}

std::string number_text(double v) {
  char text[64];
  // Without this branch the loop below would show 1000000 as "1e+06". The limit of 1e15 keeps the
  // digits well inside the buffer.
  if (v == std::floor(v) && std::fabs(v) < 1e15) {
    std::snprintf(text, sizeof text, "%.0f", v);
    return text;
  }
  // The shortest that reads back: a range written 0.5 shows as 0.5.
  for (int digits = 1; digits <= 17; ++digits) {
    // For 0.25 one digit gives "0.2", which reads back differently, and two give "0.25". Seventeen
    // digits are enough for any finite double.
    std::snprintf(text, sizeof text, "%.*g", digits, v);
    if (std::strtod(text, nullptr) == v) break;
  }
  return text;
}

}  // namespace

// The pointer leads into keys, so it holds only while the description lives and its keys are not
// changed. Null when there is no such key.
const KeyDescription* SettingsDescription::Find(const std::string& name) const {
  for (const KeyDescription& k : keys)
    if (k.name == name) return &k;
  return nullptr;
}

// Only the last extension is replaced: "a.b.so" gives "a.b.settings".
fs::path description_file(const fs::path& plugin) {
  fs::path file = plugin;
  return file.replace_extension(".settings");
}

SettingsDescription parse_description(const std::string& text, const fs::path& source, const BMessage& defaults) {
  SettingsDescription result;
  result.file = source;
  result.keys = typed_keys(defaults);
  // The file's tables are applied to this copy, which replaces the typed keys only when describe
  // succeeds. Problems with single entries do not prevent that; described is then true all the
  // same.
  std::vector<KeyDescription> keys = result.keys;
  try {
    const toml::table root = toml::parse(text, source.string());
    if (!describe(root, source, &keys, &result.problems)) return result;
  } catch (const toml::parse_error& e) {
    result.problems.push_back(source.string() + ":" + std::to_string(e.source().begin.line) + ": " +
                              std::string(e.description()));
    return result;
  }
  result.keys = std::move(keys);
  result.described = true;
  return result;
}

// Read as the store reads its files: a FIFO, a device or a huge file beside
// a plug-in must not hang or swell every command that loads it.
SettingsDescription load_description(const fs::path& file, const BMessage& defaults) {
  std::string text, error;
  const SettingsStore::Status status = SettingsStore::ReadFile(file, &text, &error);
  if (status != SettingsStore::Status::kLoaded) {
    SettingsDescription result;
    result.file = file;
    result.keys = typed_keys(defaults);
    // Keeps a plug-in that has no description apart from one whose file is there but cannot be
    // read.
    result.missing = status == SettingsStore::Status::kMissing;
    result.problems.push_back(result.missing ? file.string() + ": no description of the settings (only their types are known)"
                                             : error + " (only the settings' types are known)");
    return result;
  }
  return parse_description(text, file, defaults);
}

std::string bound_text(double v) { return number_text(v); }

// Gives "one of 0 (off), 1 (on)" for two such choices, "0 to 10" for two bounds, "at least 0" for
// a min alone, and nothing for a key without limits.
std::string range_text(const KeyDescription& key) {
  if (!key.choices.empty()) {
    std::string out = "one of ";
    for (size_t i = 0; i < key.choices.size(); ++i)
      out += (i ? ", " : "") + std::to_string(key.choices[i].value) + " (" + key.choices[i].name + ")";
    return out;
  }
  if (key.min && key.max) return number_text(*key.min) + " to " + number_text(*key.max);
  if (key.min) return "at least " + number_text(*key.min);
  if (key.max) return "at most " + number_text(*key.max);
  return {};
}

// Returns an empty text when there is nothing to object to. That includes a field that is absent
// or stored under another type than the key's, since no range applies to it.
std::string check_value(const KeyDescription& key, const BMessage& record, const std::string& module) {
  if (key.choices.empty() && !key.min && !key.max) return {};
  const char* name = key.name.c_str();
  double v = 0;
  int32 i = 0;
  float f = 0;
  // An int32 and a float both fit a double exactly, so one comparison serves the three types.
  // FindDouble writes straight to v, which is why its branch is empty.
  if (key.type == "int32" && record.FindInt32(name, &i) == B_OK) v = i;
  else if (key.type == "float" && record.FindFloat(name, &f) == B_OK) v = f;
  else if (key.type == "double" && record.FindDouble(name, &v) == B_OK) {
  } else {
    return {};
  }
  if (in_range(key, v)) return {};
  return key.name + " of " + module + " must be " + range_text(key) + ", not " + settable_value(record, name);
}

}  // namespace umbra
