// What each module's settings mean (the description beside its plug-in),
// values printed in the form --set takes back, and the range checks of --set
// and of the store.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>

#include "GraphicsDefs.h"
#include "Message.h"
#include "base/HostError.h"
#include "commands/RunRecord.h"
#include "host_process.h"
#include "plugin/Plugin.h"
#include "settings/CheckedRecord.h"
#include "settings/FieldText.h"
#include "settings/RecordFormat.h"
#include "settings/SettingArgument.h"
#include "settings/SettingsDescription.h"

namespace fs = std::filesystem;

namespace umbra::test {
namespace {

// The two loops over all the modules take their names from this list, so a module that is left out
// has neither its description nor the round trip of its defaults checked by them.
const char* const kModules[] = {"Chaosgame", "Fireworks", "Fringe", "Inkblot", "Melt",
                                "Panels",    "Peaks",     "Tendril", "Turnworm", "Wavetrail"};

// Keeps the loaded plug-in together with the record of its defaults: the tests need the plug-in's
// file path to find the description, and the defaults to check that description against.
struct Module {
  std::unique_ptr<Plugin> plugin;
  BMessage defaults;
};

// The plug-in has to be loaded first, since the defaults are asked of it. The name is used twice,
// to find the built file and to tell Plugin::Load what the module is called.
Module load(const std::string& name) {
  Module m;
  m.plugin = Plugin::Load(real_module(name), name);
  m.defaults = default_record(*m.plugin);
  return m;
}

// Walks the record by index until GetInfo stops answering B_OK, so an empty record gives an empty
// list. The names come out in the record's own order and are copied, so they may outlive the
// record. The type is fetched only because GetInfo hands it out as well.
std::vector<std::string> key_names(const BMessage& record) {
  std::vector<std::string> names;
  const char* name = nullptr;
  type_code type = 0;
  for (int32 i = 0; record.GetInfo(B_ANY_TYPE, i, &name, &type) == B_OK; ++i) names.push_back(name);
  return names;
}

TEST(SettingsDescription, EveryModuleDescribesExactlyTheKeysOfItsDefaults) {
  for (const char* name : kModules) {
    SCOPED_TRACE(name);
    const Module m = load(name);
    const SettingsDescription d = load_description(description_file(m.plugin->file()), m.defaults);
    ASSERT_TRUE(d.described);
    ASSERT_EQ(d.problems, std::vector<std::string>{});
    // parse_description refuses keys the module lacks; here every key the
    // module has is described, with its default inside its own range.
    ASSERT_EQ(d.keys.size(), key_names(m.defaults).size());
    for (const KeyDescription& key : d.keys) {
      SCOPED_TRACE(key.name);
      EXPECT_FALSE(key.label.empty());
      EXPECT_FALSE(key.meaning.empty());
      EXPECT_EQ(check_value(key, m.defaults, name), "");
      // A number without a range or choices would let any value through.
      if (key.type == "int32" || key.type == "double" || key.type == "float") {
        EXPECT_TRUE(!key.used || !key.choices.empty() || (key.min && key.max));
      }
    }
  }
}

TEST(SettingsDescription, TheKnownNamesOfChoicesAreThere) {
  const Module melt = load("Melt");
  const SettingsDescription d = load_description(description_file(melt.plugin->file()), melt.defaults);
  const KeyDescription* mode = d.Find("mode");
  ASSERT_NE(mode, nullptr);
  EXPECT_EQ(mode->choices.size(), 12u);  // random and the eleven modes
  const KeyDescription* eraser = d.Find("eraseMode");
  ASSERT_NE(eraser, nullptr);
  EXPECT_EQ(eraser->choices.size(), 10u);  // random and the nine erasers
  // Whether a key is used belongs to the module and not to the key's name: eraseMode is unused in
  // Melt and used in Tendril, so one module's description cannot stand in for another's.
  EXPECT_FALSE(eraser->used);
  const Module tendril = load("Tendril");
  const SettingsDescription t = load_description(description_file(tendril.plugin->file()), tendril.defaults);
  EXPECT_TRUE(t.Find("eraseMode")->used);
  EXPECT_EQ(t.Find("colormapKind")->choices.size(), 4u);
}

TEST(SettingsDescription, AFileThatIsNoDescriptionIsOneLineNamingItAndTypesRemain) {
  BMessage defaults;
  defaults.AddInt32("count", 3);
  defaults.AddBool("on", true);
  defaults.AddDouble("ratio", 0.5);
  for (const std::string& text : {std::string("[[key]\nname = 'count'"), std::string("module = 'x'\n")}) {
    SCOPED_TRACE(text);
    const SettingsDescription d = parse_description(text, "dir/x.settings", defaults);
    EXPECT_FALSE(d.described);
    ASSERT_EQ(d.problems.size(), 1u);
    EXPECT_EQ(d.problems[0].rfind("dir/x.settings", 0), 0u) << d.problems[0];
    EXPECT_EQ(d.problems[0].find('\n'), std::string::npos) << d.problems[0];
    ASSERT_EQ(d.keys.size(), 3u);
    EXPECT_EQ(d.keys[2].type, "double");
    EXPECT_TRUE(d.keys[0].label.empty());
  }
  const SettingsDescription missing = load_description("/nonexistent/x.settings", defaults);
  EXPECT_TRUE(missing.missing);
  EXPECT_EQ(missing.keys.size(), 3u);
}

// A description beside a plug-in is read as the store reads its files: a
// FIFO (which would block the read for ever), a device that never ends, a
// folder or a file past the store's limit is one line and types remain.
TEST(SettingsDescription, AFileThatWouldHangOrSwellTheReadIsOneLineAndTypesRemain) {
  BMessage defaults;
  defaults.AddInt32("count", 3);
  TempDir dir;
  const fs::path fifo = dir / "fifo.settings", zero = dir / "zero.settings", folder = dir / "folder.settings",
                 huge = dir / "huge.settings";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", zero);
  fs::create_directory(folder);
  std::ofstream(huge) << std::string((2 << 20), '#');
  for (const fs::path& file : {fifo, zero, folder, huge}) {
    SCOPED_TRACE(file.string());
    const SettingsDescription d = load_description(file, defaults);
    EXPECT_FALSE(d.described);
    EXPECT_FALSE(d.missing);
    ASSERT_EQ(d.problems.size(), 1u);
    EXPECT_EQ(d.problems[0].rfind(file.string() + ": ", 0), 0u) << d.problems[0];
    ASSERT_EQ(d.keys.size(), 1u);
    EXPECT_EQ(d.keys[0].type, "int32");
  }
}

// One bad entry is refused alone, in one line naming the file and its line:
// that key is known by its type only, every other keeps its range.
TEST(SettingsDescription, ABadEntryIsRefusedAloneAndTheOtherKeysKeepTheirChecks) {
  BMessage defaults;
  defaults.AddInt32("count", 3);
  defaults.AddBool("on", true);
  defaults.AddDouble("ratio", 0.5);
  // "ratio" is described first and stays described in every case.
  const std::string ratio = "[[key]]\nname = 'ratio'\nlabel = 'R'\nmeaning = 'M.'\nmin = 0\nmax = 1\n";
  const std::string count = "[[key]]\nname = 'count'\nlabel = 'C'\nmeaning = 'M.'\nmin = 0\nmax = 9\n";
  const struct {
    const char* what;
    std::string text;
    const char* bad;  // the key refused, or "" when a stranger's entry is
    int line;
  } cases[] = {
      {"min above max", ratio + "[[key]]\nname = 'count'\nlabel = 'L'\nmeaning = 'M.'\nmin = 5\nmax = 1\n", "count", 7},
      {"a bound that is nan", ratio + "[[key]]\nname = 'count'\nlabel = 'L'\nmeaning = 'M.'\nmin = nan\n", "count", 11},
      {"a bound that is text", ratio + "[[key]]\nname = 'count'\nlabel = 'L'\nmeaning = 'M.'\nmax = 'ten'\n", "count", 11},
      {"a range on a bool", ratio + count + "[[key]]\nname = 'on'\nlabel = 'L'\nmeaning = 'M.'\nmin = 0\n", "on", 17},
      {"choices on a double",
       count + "[[key]]\nname = 'ratio'\nlabel = 'L'\nmeaning = 'M.'\nchoices = [{value = 1, name = 'a'}]\n", "ratio",
       11},
      {"no label", ratio + "[[key]]\nname = 'count'\nmeaning = 'M.'\n", "count", 7},
      {"a choice that is no {value, name}",
       ratio + "[[key]]\nname = 'count'\nlabel = 'L'\nmeaning = 'M.'\nchoices = [{value = 'one', name = 'a'}]\n",
       "count", 11},
      {"a key the module lacks", ratio + count + "[[key]]\nname = 'nosuch'\nlabel = 'L'\nmeaning = 'M.'\n", "", 14},
      {"a key twice", ratio + count + count, "", 14},
      {"unused names a stranger", "unused = ['nosuch']\n" + ratio + count, "", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const SettingsDescription d = parse_description(c.text, "dir/x.settings", defaults);
    EXPECT_TRUE(d.described);
    ASSERT_EQ(d.problems.size(), 1u) << ::testing::PrintToString(d.problems);
    const std::string& problem = d.problems[0];
    EXPECT_EQ(problem.rfind("dir/x.settings:" + std::to_string(c.line) + ": ", 0), 0u) << problem;
    EXPECT_EQ(problem.find('\n'), std::string::npos) << problem;
    ASSERT_EQ(d.keys.size(), 3u);
    for (const KeyDescription& key : d.keys) {
      SCOPED_TRACE(key.name);
      if (key.name == c.bad) {
        EXPECT_NE(problem.find(key.name + " is known by its type only"), std::string::npos) << problem;
        EXPECT_TRUE(key.label.empty());
        EXPECT_FALSE(key.min || key.max);
        EXPECT_TRUE(key.choices.empty());
      } else if (key.name != "on") {
        EXPECT_FALSE(key.label.empty());
        ASSERT_TRUE(key.min && key.max);
      }
    }
    // The keys still described still refuse what lies outside their range.
    BMessage out;
    out.AddDouble("ratio", 2);
    out.AddInt32("count", 10);
    if (std::string(c.bad) != "ratio") {
      EXPECT_NE(check_value(*d.Find("ratio"), out, "M"), "");
    }
    if (std::string(c.bad) != "count") {
      EXPECT_NE(check_value(*d.Find("count"), out, "M"), "");
    }
  }
}

// As the editor and --set meet it: a module whose installed description has
// one bad entry still refuses a value outside another key's range, and says
// in one line which entry it refused.
TEST(SettingsDescription, AnInstalledDescriptionWithABadEntryKeepsTheOtherRanges) {
  const fs::path built = real_module("Tendril");
  const std::string text = read_file(description_file(built));
  const std::string ncolors = "min = 1\nmax = 65536\n";
  ASSERT_NE(text.find(ncolors), std::string::npos);
  for (const char* bad : {"min = 65536\nmax = 1\n", "min = nan\nmax = 65536\n", "min = 1\nmax = 'many'\n"}) {
    SCOPED_TRACE(bad);
    TempDir dir;
    fs::copy_file(built, dir / "Tendril.so");
    std::string broken = text;
    broken.replace(broken.find(ncolors), ncolors.size(), bad);
    { std::ofstream(dir / "Tendril.settings", std::ios::binary) << broken; }
    const std::map<std::string, std::string> env{{"UMBRA_CONFIG_DIR", (dir / "config").string()}};
    const Outcome r = run_umbra({"settings", (dir / "Tendril.so").string(), "--set", "delay=-5"}, env);
    EXPECT_EQ(r.status, 2) << r.err;
    ASSERT_GE(r.ErrLines().size(), 2u) << r.err;
    EXPECT_NE(r.ErrLines()[0].find("Tendril.settings:"), std::string::npos) << r.err;
    EXPECT_NE(r.ErrLines()[0].find("ncolors is known by its type only"), std::string::npos) << r.err;
    // Said once, however often the command reads the description.
    EXPECT_NE(r.ErrLines()[1].find("delay of Tendril must be 0 to 10000000, not -5"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir / "config"));
    // The key refused takes any value of its type.
    EXPECT_EQ(run_umbra({"settings", (dir / "Tendril.so").string(), "--set", "ncolors=70000"}, env).status, 0);
  }
}

// Every line `umbra settings` prints, given back to --set, gives the same
// field bytes and prints the same again.
void expect_round_trip(const BMessage& record) {
  // A line is name, type and value with one space between them. "fill int32 75" gives the name
  // fill and the value 75, hence the argument fill=75. The value is all that follows the second
  // space, so it may hold spaces itself.
  for (const std::string& line : format_settable_record(record)) {
    SCOPED_TRACE(line);
    const size_t first = line.find(' '), second = line.find(' ', first + 1);
    const std::string name = line.substr(0, first);
    const std::string value = line.substr(second + 1);
    BMessage back;
    // The argument names no type, so the type has to come from the record that is passed as the
    // base.
    ASSERT_NO_THROW(apply_settings({name + "=" + value}, record, "M", &back));
    type_code type = 0;
    ASSERT_EQ(record.GetInfo(name.c_str(), &type), B_OK);
    const void *a = nullptr, *b = nullptr;
    ssize_t sa = 0, sb = 0;
    // The raw bytes are compared and not the numbers, because -0.0 == 0.0 would hide a lost sign.
    ASSERT_EQ(record.FindData(name.c_str(), type, &a, &sa), B_OK);
    ASSERT_EQ(back.FindData(name.c_str(), type, &b, &sb), B_OK);
    ASSERT_EQ(sa, sb);
    EXPECT_EQ(std::memcmp(a, b, static_cast<size_t>(sa)), 0);
    EXPECT_EQ(settable_value(back, name.c_str()), value);
  }
}

TEST(SettableFormat, EveryModulesDefaultsAndEdgeValuesReadBackUnchanged) {
  for (const char* name : kModules) {
    SCOPED_TRACE(name);
    expect_round_trip(load(name).defaults);
  }
  // The names carry the number of fields already there, which keeps them unique. Three fields come
  // first, so the nine doubles are d3 to d11, the five floats f12 to f16 and the three colours c17
  // to c19. Adding a value in the middle shifts the later names, and the expectations at the end
  // must follow.
  BMessage edges;
  edges.AddInt32("imin", std::numeric_limits<int32>::min());
  edges.AddInt32("imax", std::numeric_limits<int32>::max());
  edges.AddBool("b", false);
  // Among these are the negative zero, the smallest subnormal and the largest finite double, and
  // values such as 0.1 and 2.0 / 3 that have no exact binary form.
  for (double d : {0.1, 0.3, -0.0, 1e-300, 5e-324, 1.7976931348623157e308, 2.0 / 3, 1e21, 123456789.0}) {
    edges.AddDouble(("d" + std::to_string(edges.CountNames(B_ANY_TYPE))).c_str(), d);
  }
  // 16777217 is 2^24 + 1, which a float cannot hold; it is rounded before it enters the record,
  // and the rounded value is what must come back.
  for (float f : {0.1f, 3.4028235e38f, 1e-45f, 16777217.0f, -2.5f}) {
    edges.AddFloat(("f" + std::to_string(edges.CountNames(B_ANY_TYPE))).c_str(), f);
  }
  for (rgb_color c : {rgb_color{0, 0, 0, 0}, rgb_color{255, 255, 255, 255}, rgb_color{1, 2, 3, 4}})
    edges.AddData(("c" + std::to_string(edges.CountNames(B_ANY_TYPE))).c_str(), B_RGB_COLOR_TYPE, &c, 4, true, 1);
  expect_round_trip(edges);
  // The short forms themselves.
  EXPECT_EQ(settable_value(edges, "d3"), "0.1");
  EXPECT_EQ(settable_value(edges, "d4"), "0.3");
  EXPECT_EQ(settable_value(edges, "c19"), "#01020304");
}

// Out-of-range values of each kind, on the command line of every command
// that takes --set: one line naming the range, status 2, nothing stored.
TEST(RangeChecks, OutOfRangeSetValuesAreRefusedWithTheirRange) {
  // The last member is a piece of text sought in the error. Keys with a range name both ends; keys
  // with choices list them, so for those a part of the list is enough, such as "8 (random
  // squares)" when eraseMode=9 is refused.
  const struct {
    const char* module;
    const char* set;
    const char* range;
  } cases[] = {
      {"Fringe", "delay=-3", "0 to 3600"},
      {"Peaks", "ncolors=0", "1 to 65536"},
      {"Turnworm", "fill=100", "1 to 99"},
      {"Turnworm", "handedness=1.5", "0 to 1"},
      {"Turnworm", "disorder=-0.001", "0 to 1"},
      {"Melt", "mode=11", "one of -1 ("},
      {"Inkblot", "eraseMode=9", "8 (random squares)"},
      {"Chaosgame", "size=2", "3 (3 corners)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.module) + " " + c.set);
    // One folder serves as the store for all four commands and as the place for the picture, so
    // finding it empty after each command shows that neither settings nor an image were written.
    TempDir dir;
    const std::map<std::string, std::string> env{{"UMBRA_CONFIG_DIR", dir.path().string()}};
    const std::string module = real_module(c.module).string();
    const std::vector<std::vector<std::string>> commands = {
        {"settings", module, "--set", c.set},
        {"trace", module, "--set", c.set},
        {"render", module, "--set", c.set, "-o", (dir / "x.png").string()},
        {"run", module, "--set", c.set},
    };
    for (const auto& args : commands) {
      SCOPED_TRACE(args[0]);
      const Outcome r = run_umbra(args, env);
      EXPECT_EQ(r.status, 2) << r.err;
      ASSERT_FALSE(r.ErrLines().empty());
      EXPECT_NE(r.ErrLines()[0].find(c.range), std::string::npos) << r.err;
      EXPECT_TRUE(dir.Entries().empty());
    }
  }
  // The edges of a range are in it.
  TempDir dir;
  // fill appears twice so that both ends of 1 to 99 are given in one run.
  EXPECT_EQ(run_umbra({"settings", real_module("Turnworm").string(), "--set", "fill=1", "--set", "fill=99",
                       "--set", "handedness=1", "--set", "disorder=0"},
                      {{"UMBRA_CONFIG_DIR", dir.path().string()}})
                .status,
            0);
}

TEST(RangeChecks, OnlyTraceAndRenderForceAnotherType) {
  TempDir dir;
  const std::map<std::string, std::string> env{{"UMBRA_CONFIG_DIR", dir.path().string()}};
  const std::string melt = real_module("Melt").string();
  // The form is KEY:TYPE=VALUE. Here the key is an int32, and the settings command refuses to take
  // it as a double before anything reaches the folder.
  const Outcome settings = run_umbra({"settings", melt, "--set", "mode:double=11"}, env);
  EXPECT_EQ(settings.status, 2);
  EXPECT_NE(settings.err.find("mode of Melt is int32"), std::string::npos) << settings.err;
  EXPECT_TRUE(dir.Entries().empty());
  // Naming the key's own type is no forcing.
  EXPECT_EQ(run_umbra({"settings", melt, "--set", "mode:int32=3"}, env).status, 0);
  // A forced type has no range: the mistyped record reaches the module.
  const Outcome trace = run_umbra({"trace", melt, "--set", "mode:double=11", "--frames", "1"}, env);
  // The same 11 is refused for mode when no type is forced, so status 0 shows that the check
  // against the choices was passed over.
  EXPECT_EQ(trace.status, 0) << trace.err;
}

TEST(RangeChecks, AStoredValueOutOfRangeIsNamedWithItsLineAndTheDefaultIsUsed) {
  TempDir dir;
  const std::map<std::string, std::string> env{{"UMBRA_CONFIG_DIR", dir.path().string()}};
  const std::string text =
      "format = 1\nmodule = 'Turnworm'\n\n[[field]]\nname = 'count'\ntype = 'int32'\nvalue = 5\n\n"
      "[[field]]\nname = 'fill'\ntype = 'int32'\nvalue = 0\n";
  const fs::path file = dir / "Turnworm.toml";
  { std::ofstream(file, std::ios::binary) << text; }
  const std::string turnworm = real_module("Turnworm").string();

  const Outcome shown = run_umbra({"settings", turnworm}, env);
  EXPECT_EQ(shown.status, 0) << shown.err;
  // Just one line of complaint: count = 5 is within its range and must pass without a word.
  ASSERT_EQ(shown.ErrLines().size(), 1u) << shown.err;
  EXPECT_NE(shown.err.find(file.string() + ":12: fill of Turnworm must be 1 to 99, not 0"), std::string::npos)
      << shown.err;
  const std::vector<std::string> lines = shown.OutLines();
  // Only the bad field falls back. fill shows its default of 75 in place of the stored 0, while
  // count keeps the stored 5.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "fill int32 75"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "count int32 5"), lines.end());

  // A render runs from the default there too, and says so.
  const Outcome render = run_umbra({"render", turnworm, "--frames", "1", "-o", (dir / "x.png").string()}, env);
  EXPECT_EQ(render.status, 0) << render.err;
  EXPECT_NE(render.err.find(file.string() + ":12:"), std::string::npos) << render.err;
  // Neither command repairs the file; the bad value stays for the user to correct.
  EXPECT_EQ(read_file(file), text);
}

TEST(SettingsCommand, DescribeAddsMeaningUnitAndRangeBelowEachKey) {
  const Outcome r = run_umbra({"settings", real_module("Turnworm").string(), "--describe"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Sought as one unbroken block, so the order of label, meaning, unit and range is fixed along
  // with their wording.
  const std::string expected =
      "count int32 0\n"
      "  label: Worms\n"
      "  meaning: How many worms crawl; 0 means one per 32 pixels of the screen's width.\n"
      "  unit: worms\n"
      "  range: 0 to 1000\n";
  EXPECT_NE(r.out.find(expected), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("eraseMode int32 -1\n  label: Eraser\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  unused: "), std::string::npos);
  // The field lines are those of `umbra settings`, in order.
  const Outcome plain = run_umbra({"settings", real_module("Turnworm").string()});
  // Description lines are indented by two spaces and field lines are not. Dropping the indented
  // ones must leave the plain output, byte for byte.
  std::string fields;
  for (const std::string& line : r.OutLines())
    if (line.rfind("  ", 0) != 0) fields += line + "\n";
  EXPECT_EQ(fields, plain.out);

  // A module without a description: one line naming the file, the types stay.
  const Outcome probe = run_umbra({"settings", "Probe", "--describe"});
  EXPECT_EQ(probe.status, 0);
  ASSERT_EQ(probe.ErrLines().size(), 1u) << probe.err;
  EXPECT_NE(probe.err.find("Probe.settings"), std::string::npos);
  EXPECT_EQ(probe.out, run_umbra({"settings", "Probe"}).out);
}

}  // namespace
}  // namespace umbra::test
