// `--set` typing, forcing, colour forms and errors, and `umbra settings`.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_process.h"

namespace umbra::test {
namespace {

// The field lines Probe saves after a zero-frame trace with these --set values.
std::vector<std::string> saved_fields(const std::vector<std::string>& sets, Outcome* outcome = nullptr) {
  // With no frames drawn, the saved fields are what the module holds straight after reading its
  // settings.
  std::vector<std::string> args{"trace", "Probe", "--frames", "0", "--save"};
  for (const std::string& s : sets) {
    args.push_back("--set");
    args.push_back(s);
  }
  const Outcome r = run_umbra(args);
  // The status is not checked here. A failed run may simply yield no fields, so a caller that
  // cares passes `outcome` and asserts on it.
  if (outcome) *outcome = r;
  std::vector<std::string> fields;
  for (const std::string& line : r.OutLines())
    if (line.rfind("field ", 0) == 0) fields.push_back(line.substr(6));
  return fields;
}

// The space after the name makes the match cover the whole key, not just a prefix of a longer one.
// A missing field gives "", which fails the caller's comparison with a readable message.
std::string field(const std::vector<std::string>& fields, const std::string& name) {
  for (const std::string& f : fields)
    if (f.rfind(name + " ", 0) == 0) return f;
  return "";
}

// The same text can mean different things: "1" is true for chatty but would be a number for delay.
// The cases include the lowest int32, and colours without an alpha, which get 255; in #FF800040
// the last pair, hex 40, is alpha 64. Floats are saved with enough digits to restore them exactly,
// so 1e-3 comes back as 0.00100000005.
TEST(SetValues, TakeTheirTypeFromTheDefaultRecord) {
  struct Case {
    std::string set;
    std::string expected;  // the saved field
  };
  const std::vector<Case> cases = {
      {"delay=5", "delay int32 5"},
      {"delay=-2147483648", "delay int32 -2147483648"},
      {"chatty=true", "chatty bool true"},
      {"chatty=1", "chatty bool true"},
      {"paint=false", "paint bool false"},
      {"ratio=0.25", "ratio float 0.25"},
      {"ratio=1e-3", "ratio float 0.00100000005"},
      {"scale=3.141592653589793", "scale double 3.1415926535897931"},
      {"tint=#ff8000", "tint color 255 128 0 255"},
      {"tint=#FF800040", "tint color 255 128 0 64"},
      {"tint=1,2,3", "tint color 1 2 3 255"},
      {"tint=1,2,3,4", "tint color 1 2 3 4"},
      {"tint=0,0,0,0", "tint color 0 0 0 0"},
  };
  for (const Case& c : cases) {
    Outcome r;
    const std::vector<std::string> fields = saved_fields({c.set}, &r);
    ASSERT_EQ(r.status, 0) << c.set << ": " << r.err;
    // The key is the expected text up to its first space, "tint" for "tint color 1 2 3 255".
    const std::string name = c.expected.substr(0, c.expected.find(' '));
    EXPECT_EQ(field(fields, name), c.expected) << c.set;
  }
}

TEST(SetValues, ReachTheModuleAndTheLaterOneWins) {
  const Outcome r = run_umbra({"trace", "Probe", "--frames", "0", "--set", "delay=7", "--set", "delay=1234"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The tick line is the second one printed and carries the delay. at() throws when the output is
  // shorter, which fails the test instead of reading past the end.
  EXPECT_EQ(r.OutLines().at(1), "tick 1234");
}

// A forced type stores a mistyped field on purpose: the module then finds
// no field of the type it reads and falls back to its default.
TEST(SetValues, ForcedTypeStoresAMistypedField) {
  // The same digits are given twice, so only the type differs: as int32 the module ticks at 2500,
  // as float it ticks at its default of 20000.
  const Outcome plain = run_umbra({"trace", "Probe", "--frames", "0", "--set", "delay=2500"});
  EXPECT_EQ(plain.OutLines().at(1), "tick 2500");
  const Outcome forced = run_umbra({"trace", "Probe", "--frames", "0", "--set", "delay:float=2500"});
  ASSERT_EQ(forced.status, 0) << forced.err;
  EXPECT_EQ(forced.OutLines().at(1), "tick 20000");
  // The module saves its own fields under its own types, so the mistyped values are gone and the
  // defaults come back.
  const std::vector<std::string> fields = saved_fields({"ratio:double=0.5", "tint:int32=7", "chatty:color=#010203"});
  EXPECT_EQ(field(fields, "ratio"), "ratio float 0.100000001");
  EXPECT_EQ(field(fields, "tint"), "tint color 10 20 30 40");
  EXPECT_EQ(field(fields, "chatty"), "chatty bool false");
  // The forced type must still parse.
  EXPECT_EQ(run_umbra({"trace", "Probe", "--set", "delay:bool=maybe"}).status, 2);
}

// Several values sit just outside a limit: 2147483648 is one more than an int32 holds, 1e99 is too
// large for a float, and 256 is too large for a colour channel. Colours are tried with five and
// seven hex digits, and with two and five parts.
TEST(SetValues, BadOnesAreUsageErrorsListingTheKeysAndNothingRuns) {
  const std::vector<std::string> bad = {
      "nosuchkey=1",     // unknown key
      "Delay=1",         // keys are case-sensitive
      "delay=12x",       "delay=", "delay=1.5", "delay=2147483648", "delay= 5",
      "chatty=maybe",    "chatty=yes",
      "ratio=abc",       "ratio=1e99", "ratio=nan", "scale=inf",
      "tint=#12345",     "tint=#1234567", "tint=#gg0000", "tint=1,2", "tint=256,0,0", "tint=1,2,3,4,5",
      "tint=-1,2,3",     "tint=red",
      "delay:int64=3",   // unknown type
      "delay",           // no value at all
      "=5",
      "blob=00",         // a raw data field: only with a forced type
  };
  for (const std::string& set : bad) {
    // A new folder for each value, so a file left behind can only come from that value's run.
    TempDir dir;
    const std::string png = (dir / "never.png").string();
    const Outcome r = run_umbra({"trace", "Probe", "--set", set, "--png", png});
    EXPECT_EQ(r.status, 2) << set;
    EXPECT_EQ(r.out, "") << set;
    const std::vector<std::string> err = r.ErrLines();
    ASSERT_FALSE(err.empty()) << set;
    EXPECT_EQ(err[0].rfind("umbra: ", 0), 0u) << err[0];
    // The first error line itself must list the keys with their types, in the order of the default
    // record; the first two and last two are checked.
    EXPECT_NE(err[0].find("delay int32, steps int32"), std::string::npos) << err[0];
    EXPECT_NE(err[0].find("tint color, blob data:52415754"), std::string::npos) << err[0];
    EXPECT_NE(r.err.find("usage: umbra trace"), std::string::npos) << set;
    EXPECT_TRUE(dir.Entries().empty()) << set;
  }
  // Render checks the same way before it writes anything.
  TempDir dir;
  const Outcome r = run_umbra({"render", "Probe", "--set", "nosuchkey=1", "-o", (dir / "x.webp").string()});
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(dir.Entries().empty());
}

// This text form differs from the saved one above: ratio prints as 0.1 rather than 0.100000001,
// and tint as #0a141e28, which is 10 20 30 40 in hex.
TEST(SettingsCommand, PrintsTheDefaultRecordOneFieldALine) {
  const Outcome r = run_umbra({"settings", "Probe"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "delay int32 20000\n"
            "steps int32 0\n"
            "pause int32 5000\n"
            "chatty bool false\n"
            "paint bool false\n"
            "grab bool false\n"
            "ratio float 0.1\n"
            "scale double 0.1\n"
            "tint color #0a141e28\n"
            "blob data:52415754 dead01\n");
  EXPECT_EQ(r.err, "");
  // The same through the plug-in's path.
  EXPECT_EQ(run_umbra({"settings", test_plugin("Probe").string()}).out, r.out);
}

}  // namespace
}  // namespace umbra::test
