/*
 * Generates the sweep's cases from a module's default record and turns each into a record to run
 * and a command line to repeat it. module_cases reads the defaults into Setting values through
 * settings_of, varies copies of them one key and then two keys at a time, and numbers the seeds as
 * it goes. The text that trace_command_line makes also serves as the identity by which repeats are
 * dropped, so whatever tells two cases apart has to show up in it. build_record is the way back
 * from settings to a message.
 */
#include "SweepCase.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <set>

namespace umbra::sweep {

namespace {

constexpr int32 kInt32Values[] = {0, 1, 2, -1, 255, 256, 65536, std::numeric_limits<int32>::max(),
                                  std::numeric_limits<int32>::min()};
constexpr int32 kInt32Extremes[] = {std::numeric_limits<int32>::min(), -1, 0, std::numeric_limits<int32>::max()};
const double kDoubleValues[] = {0.0, -1.0, 1e300, std::numeric_limits<double>::quiet_NaN()};
const float kFloatValues[] = {0.0f, -1.0f, 3e38f, std::numeric_limits<float>::quiet_NaN()};
constexpr rgb_color kColorValues[] = {{0, 0, 0, 0}, {255, 255, 255, 255}};

// Pairs are many, and what they break breaks early.
constexpr int32 kPairFrames = 4;
constexpr int32 kLongRunFrames = 3000;
constexpr int32 kEraseEffects = 9;
// The first views of sweep_sizes(): 1 x 1, 2 x 1, 1 x 2 and 3 x 3.
constexpr size_t kTinyViews = 4;

// Type codes outside the four named ones come out as color, which holds because settings_of lets
// no type but the colour through besides them.
const char* type_word(type_code type) {
  switch (type) {
    case B_INT32_TYPE: return "int32";
    case B_BOOL_TYPE: return "bool";
    case B_FLOAT_TYPE: return "float";
    case B_DOUBLE_TYPE: return "double";
    default: return "color";
  }
}

// Nine and seventeen significant digits are enough for a float and a double to read back as the
// same value, so a repeated case gets the exact number. That is why 1e300 appears as
// 1.0000000000000001e+300. A NaN prints as nan.
std::string value_text(const Setting& s) {
  char buffer[64];
  switch (s.type) {
    case B_INT32_TYPE: std::snprintf(buffer, sizeof buffer, "%d", static_cast<int>(s.i)); break;
    case B_BOOL_TYPE: std::snprintf(buffer, sizeof buffer, "%s", s.b ? "true" : "false"); break;
    case B_FLOAT_TYPE: std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(s.f)); break;
    case B_DOUBLE_TYPE: std::snprintf(buffer, sizeof buffer, "%.17g", s.d); break;
    default: std::snprintf(buffer, sizeof buffer, "%d,%d,%d,%d", s.c.red, s.c.green, s.c.blue, s.c.alpha); break;
  }
  return buffer;
}

std::string describe(const Setting& s) { return s.name + "=" + value_text(s); }

// The values a key takes on its own.
std::vector<Setting> values_for(const Setting& key) {
  std::vector<Setting> out;
  auto with = [&](auto set) {
    Setting s = key;
    set(s);
    out.push_back(s);
  };
  switch (key.type) {
    case B_INT32_TYPE:
      for (int32 v : kInt32Values) with([v](Setting& s) { s.i = v; });
      break;
    case B_BOOL_TYPE:
      for (bool v : {false, true}) with([v](Setting& s) { s.b = v; });
      break;
    case B_FLOAT_TYPE:
      for (float v : kFloatValues) with([v](Setting& s) { s.f = v; });
      break;
    case B_DOUBLE_TYPE:
      for (double v : kDoubleValues) with([v](Setting& s) { s.d = v; });
      break;
    default:
      for (rgb_color v : kColorValues) with([v](Setting& s) { s.c = v; });
      break;
  }
  return out;
}

// The values a key takes in pairs: the ends of its range and the values
// next to zero that divisions and remainders trip over.
std::vector<Setting> extremes_for(const Setting& key) {
  // Only int32 has a shorter list for pairs, four values instead of nine; the other types have at
  // most four values anyway.
  if (key.type != B_INT32_TYPE) return values_for(key);
  std::vector<Setting> out;
  for (int32 v : kInt32Extremes) {
    Setting s = key;
    s.i = v;
    out.push_back(s);
  }
  return out;
}

// The key stored under a type its getter does not read.
Setting other_type(const Setting& key) {
  Setting s;
  s.name = key.name;
  switch (key.type) {
    case B_INT32_TYPE:
      s.type = B_DOUBLE_TYPE;
      s.d = key.i;
      break;
    case B_BOOL_TYPE:
      s.type = B_INT32_TYPE;
      s.i = key.b ? 1 : 0;
      break;
    case B_FLOAT_TYPE:
    case B_DOUBLE_TYPE: {
      const double v = key.type == B_FLOAT_TYPE ? key.f : key.d;
      s.type = B_INT32_TYPE;
      // Casting a double that does not fit an int32 is undefined behaviour, so NaN, infinities and
      // anything of magnitude 2e9 or more become 0. A default of 1.5 is stored as 1, and -3e9 as
      // 0.
      s.i = std::isfinite(v) && std::fabs(v) < 2e9 ? static_cast<int32>(v) : 0;
      break;
    }
    default:
      s.type = B_INT32_TYPE;
      s.i = 0;
      break;
  }
  return s;
}

std::string size_text(const ViewSize& size) {
  return std::to_string(size.width) + "x" + std::to_string(size.height);
}

}  // namespace

// module_cases takes the tiny views by index from the front of this list, so new sizes belong
// after the first four.
const std::vector<SweepSize>& sweep_sizes() {
  // Small views are cheap, so they run longer; big ones a few frames.
  static const std::vector<SweepSize> sizes = {
      {{1, 1}, 10}, {{2, 1}, 10}, {{1, 2}, 10}, {{3, 3}, 40}, {{160, 120}, 6}, {{640, 480}, 3},
  };
  return sizes;
}

std::vector<Setting> settings_of(const BMessage& record) {
  std::vector<Setting> out;
  const char* name = nullptr;
  type_code type = 0;
  for (int32 index = 0; record.GetInfo(B_ANY_TYPE, index, &name, &type) == B_OK; ++index) {
    Setting s;
    s.name = name;
    s.type = type;
    bool ok = false;
    switch (type) {
      case B_INT32_TYPE: ok = record.FindInt32(name, &s.i) == B_OK; break;
      case B_BOOL_TYPE: ok = record.FindBool(name, &s.b) == B_OK; break;
      case B_FLOAT_TYPE: ok = record.FindFloat(name, &s.f) == B_OK; break;
      case B_DOUBLE_TYPE: ok = record.FindDouble(name, &s.d) == B_OK; break;
      case B_RGB_COLOR_TYPE: {
        const void* data = nullptr;
        ssize_t size = 0;
        // The size test comes before the copy, because the cast below reads four bytes of whatever
        // the field holds.
        ok = record.FindData(name, type, &data, &size) == B_OK && size == 4;
        if (ok) s.c = *static_cast<const rgb_color*>(data);
        break;
      }
      default: break;
    }
    // A field of another type, or one whose value could not be read, is left out, and so is
    // missing from the records built from these settings.
    if (ok) out.push_back(s);
  }
  return out;
}

BMessage build_record(const std::vector<Setting>& record) {
  BMessage m;
  for (const Setting& s : record) {
    const char* n = s.name.c_str();
    switch (s.type) {
      case B_INT32_TYPE: m.AddInt32(n, s.i); break;
      case B_BOOL_TYPE: m.AddBool(n, s.b); break;
      case B_FLOAT_TYPE: m.AddFloat(n, s.f); break;
      case B_DOUBLE_TYPE: m.AddDouble(n, s.d); break;
      default: m.AddData(n, B_RGB_COLOR_TYPE, &s.c, sizeof s.c, true, 1); break;
    }
  }
  return m;
}

// The type is spelled out when it differs from the default's and also when the defaults lack the
// name. An int32 key eraseMode holding 3, stored as a double, gives eraseMode:double=3.
std::string set_argument(const Setting& setting, const std::vector<Setting>& defaults) {
  bool sameType = false;
  for (const Setting& d : defaults)
    if (d.name == setting.name) sameType = d.type == setting.type;
  return setting.name + (sameType ? "" : std::string(":") + type_word(setting.type)) + "=" + value_text(setting);
}

std::string trace_command_line(const SweepCase& c) {
  std::string line = "umbra trace " + c.module + " --size " + size_text(c.size) + " --frames " +
                     std::to_string(c.frames) + " --seed " + std::to_string(c.seed);
  if (c.preview) line += " --preview";
  for (const Setting& s : c.record) line += " --set " + set_argument(s, c.defaults);
  return line;
}

bool needs_store_file(const SweepCase& c) {
  for (const Setting& s : c.record) {
    if (s.type == B_DOUBLE_TYPE && !std::isfinite(s.d)) return true;
    if (s.type == B_FLOAT_TYPE && !std::isfinite(s.f)) return true;
  }
  return false;
}

std::vector<SweepCase> module_cases(const std::string& module, const BMessage& defaultRecord) {
  const std::vector<Setting> defaults = settings_of(defaultRecord);
  const std::vector<SweepSize>& sizes = sweep_sizes();
  std::vector<SweepCase> cases;
  auto add = [&](const std::string& what, std::vector<Setting> record, const SweepSize& size, bool preview) {
    SweepCase c;
    c.module = module;
    c.what = what;
    c.record = std::move(record);
    c.defaults = defaults;
    c.size = size.size;
    c.frames = size.frames;
    c.preview = preview;
    // Seeds count from 1 in the order of generation, before repeats are dropped, so the surviving
    // cases can have gaps between their seeds.
    c.seed = static_cast<uint32>(cases.size() + 1);
    cases.push_back(std::move(c));
  };

  for (const SweepSize& size : sizes) {
    add("defaults", defaults, size, false);
    add("defaults", defaults, size, true);
  }
  // Long enough on a tiny view to reach the stages that come late with the
  // defaults: the first erase of Tendril, the end of a Peaks landscape.
  for (bool preview : {false, true}) add("defaults, long run", defaults, {{3, 3}, kLongRunFrames}, preview);

  // One key at a time. The preview flag alternates so that both kinds of
  // run meet every value without doubling the count.
  for (size_t k = 0; k < defaults.size(); ++k) {
    std::vector<std::pair<std::string, std::vector<Setting>>> variants;
    std::vector<Setting> missing = defaults;
    missing.erase(missing.begin() + static_cast<std::ptrdiff_t>(k));
    variants.emplace_back(defaults[k].name + " missing", missing);
    std::vector<Setting> mistyped = defaults;
    mistyped[k] = other_type(defaults[k]);
    variants.emplace_back(defaults[k].name + " as " + type_word(mistyped[k].type), mistyped);
    for (const Setting& v : values_for(defaults[k])) {
      std::vector<Setting> record = defaults;
      record[k] = v;
      variants.emplace_back(describe(v), record);
    }
    // Adding the size index to the variant index flips the preview flag from view to view: variant
    // 0 runs full screen on 1 x 1 and as a preview on 2 x 1, variant 1 the other way round.
    for (size_t v = 0; v < variants.size(); ++v)
      for (size_t s = 0; s < sizes.size(); ++s) add(variants[v].first, variants[v].second, sizes[s], (v + s) % 2 == 1);
  }

  // Every erase effect by number, at the slowest and the fastest pace, on
  // the views where their shapes degenerate.
  for (size_t m = 0; m < defaults.size(); ++m) {
    // Both keys must be present as int32, since only their i member is changed below; a module
    // lacking one of them gets none of these cases. With both there are 9 x 2 x 4 = 72.
    if (defaults[m].name != "eraseMode" || defaults[m].type != B_INT32_TYPE) continue;
    for (size_t p = 0; p < defaults.size(); ++p) {
      if (defaults[p].name != "eraseSpeed" || defaults[p].type != B_INT32_TYPE) continue;
      for (int32 mode = 0; mode < kEraseEffects; ++mode) {
        for (int32 speed : {0, -1}) {
          std::vector<Setting> record = defaults;
          record[m].i = mode;
          record[p].i = speed;
          for (size_t s = 0; s < kTinyViews; ++s)
            add(describe(record[m]) + " " + describe(record[p]), record, sizes[s], (mode + s) % 2 == 1);
        }
      }
    }
  }

  // Two keys at once, at the ends of their ranges; each pair meets the
  // view sizes in turn.
  size_t turn = 0;
  for (size_t k1 = 0; k1 < defaults.size(); ++k1) {
    for (size_t k2 = k1 + 1; k2 < defaults.size(); ++k2) {
      // The turn advances once per pair, not per value, so all combinations of a pair share a
      // view. Three keys give the pairs (0,1), (0,2) and (1,2), on 1 x 1, 2 x 1 and 1 x 2.
      const SweepSize& size = sizes[turn++ % sizes.size()];
      for (const Setting& v1 : extremes_for(defaults[k1])) {
        for (const Setting& v2 : extremes_for(defaults[k2])) {
          std::vector<Setting> record = defaults;
          record[k1] = v1;
          record[k2] = v2;
          // The smaller count wins: 3 x 3 drops from 40 frames to 4, while 640 x 480 keeps its 3.
          add(describe(v1) + " " + describe(v2), record, {size.size, std::min(size.frames, kPairFrames)}, false);
        }
      }
    }
  }

  // Drop repeats (a listed value equal to the default, say), keeping the first.
  std::set<std::string> seen;
  std::vector<SweepCase> unique;
  for (SweepCase& c : cases) {
    SweepCase probe = c;
    // Each case has its own seed, which would make every command line unique, so the comparison
    // copy gets a common one. The case that is kept retains the seed it was given.
    probe.seed = 0;
    if (seen.insert(trace_command_line(probe)).second) unique.push_back(std::move(c));
  }
  return unique;
}

}  // namespace umbra::sweep
