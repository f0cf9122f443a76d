// One source for what a key means: every module's description, the lines of
// `umbra settings --describe`, the module's section of the built manual page
// and the controls the editor makes must all say the same of each key.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "Message.h"
#include "commands/RunRecord.h"
#include "editor/ControlModel.h"
#include "host_process.h"
#include "plugin/Plugin.h"
#include "settings/RecordFormat.h"
#include "settings/SettingsDescription.h"
#include "settings/SettingsManual.h"

namespace umbra::test {
namespace {

const char* const kModules[] = {"Chaosgame", "Fireworks", "Fringe", "Inkblot", "Melt",
                                "Panels",    "Peaks",     "Tendril", "Turnworm", "Wavetrail"};

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The --describe output as key -> its indented lines ("label: ...", ...),
// with the field line's type and value first.
std::map<std::string, std::vector<std::string>> describe_blocks(const std::string& out) {
  std::map<std::string, std::vector<std::string>> blocks;
  std::string key;
  for (const std::string& line : lines_of(out)) {
    if (line.rfind("  ", 0) == 0) {
      blocks[key].push_back(line.substr(2));
    } else {
      key = line.substr(0, line.find(' '));
      blocks[key].push_back(line.substr(key.size() + 1));
    }
  }
  return blocks;
}

// A module's section of the manual page: its entries' header lines
// ("\fBkey\fR (...)") and texts, in order.
std::vector<std::pair<std::string, std::string>> manual_entries(const std::string& page, const std::string& module) {
  std::vector<std::pair<std::string, std::string>> entries;
  bool inside = false;
  const std::vector<std::string> lines = lines_of(page);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind(".SS ", 0) == 0 || lines[i].rfind(".SH ", 0) == 0) inside = lines[i] == ".SS " + module;
    if (inside && lines[i] == ".TP" && i + 2 < lines.size()) entries.emplace_back(lines[i + 1], lines[i + 2]);
  }
  return entries;
}

bool holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(SettingsAgreement, DescribeManualAndEditorSayWhatTheDescriptionSays) {
  const std::string page = read_file(UMBRA_BUILT_MAN_PAGE);
  ASSERT_FALSE(page.empty()) << UMBRA_BUILT_MAN_PAGE;
  EXPECT_FALSE(holds(page, "@MODULE_SETTINGS@"));
  for (const char* name : kModules) {
    SCOPED_TRACE(name);
    const std::unique_ptr<Plugin> plugin = Plugin::Load(real_module(name), name);
    const BMessage defaults = default_record(*plugin);
    const SettingsDescription d = load_description(description_file(plugin->file()), defaults);
    ASSERT_TRUE(d.described);
    ASSERT_EQ(d.problems, std::vector<std::string>{});

    // The description covers exactly the defaults' keys, in their order.
    const std::vector<std::string> fields = format_settable_record(defaults);
    ASSERT_EQ(d.keys.size(), fields.size());
    for (size_t i = 0; i < fields.size(); ++i) {
      EXPECT_EQ(fields[i].substr(0, fields[i].find(' ')), d.keys[i].name);
      EXPECT_FALSE(d.keys[i].label.empty()) << d.keys[i].name;
    }

    const Outcome r = run_umbra({"settings", real_module(name).string(), "--describe"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const auto blocks = describe_blocks(r.out);
    const auto entries = manual_entries(page, name);
    ASSERT_EQ(blocks.size(), d.keys.size()) << r.out;
    ASSERT_EQ(entries.size(), d.keys.size());

    const std::vector<ControlPlan> controls = control_model(d, defaults);
    size_t control = 0;
    for (size_t i = 0; i < d.keys.size(); ++i) {
      const KeyDescription& key = d.keys[i];
      SCOPED_TRACE(key.name);
      const std::string value = settable_value(defaults, key.name.c_str());
      const std::string range = range_text(key);

      // --describe: the field line, then exactly what the description holds.
      std::vector<std::string> expected = {key.type + " " + value, "label: " + key.label, "meaning: " + key.meaning};
      if (!key.unit.empty()) expected.push_back("unit: " + key.unit);
      if (!key.choices.empty()) {
        std::string choices = "choices:";
        for (size_t c = 0; c < key.choices.size(); ++c)
          choices += (c ? ", " : " ") + std::to_string(key.choices[c].value) + " = " + key.choices[c].name;
        expected.push_back(choices);
      } else if (!range.empty()) {
        expected.push_back("range: " + range);
      }
      if (!key.used) expected.push_back("unused: the module saves it but never reads it");
      EXPECT_EQ(blocks.at(key.name), expected);

      // The manual: the key, its type and default, its words and bounds.
      const auto& [head, text] = entries[i];
      EXPECT_EQ(head, "\\fB" + roff_text(key.name) + "\\fR (" + key.type + ", default \\fI" + roff_text(value) + "\\fR)");
      EXPECT_TRUE(holds(text, roff_text(key.label + ". " + key.meaning))) << text;
      if (!key.unit.empty()) {
        EXPECT_TRUE(holds(text, roff_text("Unit: " + key.unit + "."))) << text;
      }
      for (const KeyChoice& c : key.choices)
        EXPECT_TRUE(holds(text, roff_text(std::to_string(c.value) + " (" + c.name + ")"))) << text;
      if (key.choices.empty() && !range.empty()) {
        EXPECT_TRUE(holds(text, roff_text("Range: " + range + "."))) << text;
      }
      EXPECT_EQ(holds(text, "never reads it"), !key.used) << text;

      // The editor: a control for each key the module reads, of the kind its
      // type and choices ask for, bounded by its range.
      if (!key.used) continue;
      ASSERT_LT(control, controls.size());
      const ControlPlan& c = controls[control++];
      EXPECT_EQ(c.key, &key);
      const char* kind = key.type == "bool"    ? "switch"
                         : key.type == "color" ? "colour"
                         : key.choices.empty() ? "number"
                                               : "choice";
      EXPECT_EQ(control_kind_name(c.kind), std::string(kind));
      if (c.kind == ControlKind::kNumber) {
        ASSERT_TRUE(key.min && key.max);
        EXPECT_EQ(c.low, *key.min);
        EXPECT_EQ(c.high, *key.max);
        // In the unit shown: a time in ms or s, never in µs.
        EXPECT_TRUE(holds(c.note, shown_range_text(key, c.unit))) << c.note;
        if (key.unit == "µs") {
          EXPECT_TRUE(c.unit.unit == "ms" || c.unit.unit == "s") << c.unit.unit;
          EXPECT_FALSE(holds(c.note, "µs")) << c.note;
        } else {
          EXPECT_EQ(c.unit.unit, key.unit);
          EXPECT_TRUE(holds(c.note, range)) << c.note;
        }
      }
    }
    EXPECT_EQ(control, controls.size());
  }
}

TEST(SettingsManual, TextIsMadeSafeForRoff) {
  const struct {
    const char* text;
    const char* roff;
  } cases[] = {
      {"plain words", "plain words"},
      {"-1 to 10", "\\-1 to 10"},
      {"a \\ b", "a \\e b"},
      // A request or a comment at the start of a line would eat the line.
      {".TH gone", "\\&.TH gone"},
      {"'br", "\\&'br"},
      {"a.b", "a.b"},
      {"µs and ×", "\\[u00B5]s and \\[u00D7]"},
      {"two\nlines", "two lines"},
      // A broken UTF-8 sequence: one replacement character, the rest kept.
      {"a\xc3z", "a\\[uFFFD]z"},
      {"\xe2\x82", "\\[uFFFD]\\[uFFFD]"},
  };
  for (const auto& c : cases) EXPECT_EQ(roff_text(c.text), c.roff) << c.text;
}

}  // namespace
}  // namespace umbra::test
