/*
 * Runs the settings store against real files: records are saved, loaded, updated and reset through
 * SettingsStore, while plain reads and writes of the same files show what is on disk. The fixture
 * gives a test its own temporary folder and removes it afterwards, so tests share no stored state.
 * Cases about the text alone hand strings to parse_settings_file without touching the disk, and
 * the folder case changes the environment of the process and puts it back. The last two tests fork
 * writers, to show that simultaneous updates are all kept and that a killed writer leaves a
 * readable file.
 */
#include "settings/SettingsStore.h"

#include "GraphicsDefs.h"
#include "settings/StoreFile.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <sstream>

namespace fs = std::filesystem;
using umbra::kMaxStoreFileSize;
using umbra::parse_settings_file;
using umbra::SettingsStore;

namespace {

// GoogleTest makes a new object of this class for each test, so fDir is set afresh by SetUp and
// never carries over.
class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An array and not a pointer to a literal, because mkdtemp writes the chosen name over the X's
    // in place.
    char pattern[] = "/tmp/umbra-store-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    fDir = pattern;
  }
  void TearDown() override { fs::remove_all(fDir); }

  // Returns the bytes unchanged, without newline translation. A file that cannot be opened reads
  // as an empty string and not as an error.
  std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Replaces whatever the file held. The stream closes on return, so the store sees the full text
  // in the next call.
  void Write(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
  }

  fs::path fDir;
};

// One field of each type the file format names, and one whose type is a bare number with raw
// bytes. 0.1f and 1.0 / 3.0 have no short exact decimal form, so they come back equal only if
// enough digits are written.
BMessage sample_record() {
  BMessage m;
  m.AddInt32("eraseMode", -1);
  m.AddInt32("big", std::numeric_limits<int32>::min());
  m.AddBool("random", false);
  m.AddFloat("f", 0.1f);
  m.AddDouble("d", 1.0 / 3.0);
  const rgb_color c{49, 61, 225, 255};
  m.AddData("background", B_RGB_COLOR_TYPE, &c, 4, true, 1);
  const uint8 raw[3] = {1, 2, 0xff};
  m.AddData("odd", 0x41424344, raw, 3, false);
  return m;
}

TEST_F(StoreTest, RecordRoundTripsExactlyAndInOrder) {
  SettingsStore store(fDir);
  std::string error;
  ASSERT_TRUE(store.Save("Fringe", sample_record(), &error)) << error;

  SettingsStore::LoadResult r = store.Load("Fringe");
  ASSERT_EQ(r.status, SettingsStore::Status::kLoaded) << r.error;
  // The same order as in sample_record; a field added there has to be added here, and the loop
  // bound raised.
  const char* expected[] = {"eraseMode", "big", "random", "f", "d", "background", "odd"};
  for (int32 i = 0; i < 7; ++i) {
    const char* name = nullptr;
    ASSERT_EQ(r.record.GetInfo(B_ANY_TYPE, i, &name, nullptr), B_OK);
    EXPECT_STREQ(name, expected[i]);
  }
  int32 i32;
  EXPECT_EQ(r.record.FindInt32("big", &i32), B_OK);
  EXPECT_EQ(i32, std::numeric_limits<int32>::min());
  float f;
  ASSERT_EQ(r.record.FindFloat("f", &f), B_OK);
  EXPECT_EQ(f, 0.1f);
  double d;
  ASSERT_EQ(r.record.FindDouble("d", &d), B_OK);
  EXPECT_EQ(d, 1.0 / 3.0);
  const void* data;
  ssize_t size;
  ASSERT_EQ(r.record.FindData("background", B_RGB_COLOR_TYPE, &data, &size), B_OK);
  ASSERT_EQ(size, 4);
  // The colour 49, 61, 225, 255 in hex, in the order red, green, blue, alpha.
  EXPECT_EQ(std::memcmp(data, "\x31\x3d\xe1\xff", 4), 0);
  ASSERT_EQ(r.record.FindData("odd", 0x41424344, &data, &size), B_OK);
  EXPECT_EQ(size, 3);
}

TEST_F(StoreTest, SpecialDoublesSurvive) {
  SettingsStore store(fDir);
  BMessage m;
  m.AddDouble("nan", std::nan(""));
  m.AddDouble("huge", 1e300);
  m.AddFloat("inf", -std::numeric_limits<float>::infinity());
  std::string error;
  ASSERT_TRUE(store.Save("M", m, &error)) << error;
  SettingsStore::LoadResult r = store.Load("M");
  ASSERT_EQ(r.status, SettingsStore::Status::kLoaded) << r.error;
  double d;
  float f;
  r.record.FindDouble("nan", &d);
  // NaN is unequal even to itself, so it needs isnan where the others are compared directly.
  EXPECT_TRUE(std::isnan(d));
  r.record.FindDouble("huge", &d);
  EXPECT_EQ(d, 1e300);
  r.record.FindFloat("inf", &f);
  EXPECT_EQ(f, -std::numeric_limits<float>::infinity());
}

TEST_F(StoreTest, MissingFileIsAnEmptyRecord) {
  // The folder itself does not exist. Loading has to treat that like a missing file and not as a
  // failure.
  SettingsStore store(fDir / "not-yet");
  SettingsStore::LoadResult r = store.Load("Melt");
  EXPECT_EQ(r.status, SettingsStore::Status::kMissing);
  EXPECT_TRUE(r.record.IsEmpty());
}

TEST_F(StoreTest, DamagedFilesAreReportedWithLineAndNeverOverwritten) {
  struct Case {
    const char* what;
    const char* text;
    int line;
  };
  const Case cases[] = {
      {"not toml", "format = 1\n[[field]\nname = 1\n", 2},
      {"truncated", "format = 1\n[[field]]\nname = \"delay\"\ntype = \"int32\"\nvalue = ", 5},
      {"wrong value type", "[[field]]\nname = \"delay\"\ntype = \"int32\"\nvalue = \"ten\"\n", 4},
      {"out of range", "[[field]]\nname = \"delay\"\ntype = \"int32\"\nvalue = 4294967296\n", 4},
      {"unknown type", "[[field]]\nname = \"delay\"\ntype = \"int64\"\nvalue = 1\n", 3},
      {"duplicate key", "[[field]]\nname = \"a\"\ntype = \"bool\"\nvalue = true\n"
                        "[[field]]\nname = \"a\"\ntype = \"bool\"\nvalue = false\n", 6},
      {"bad colour", "[[field]]\nname = \"c\"\ntype = \"color\"\nvalue = \"#12345\"\n", 4},
      {"future format", "format = 2\n", 1},
      {"invalid utf-8", "[[field]]\nname = \"\xff\xfe\"\ntype = \"bool\"\nvalue = true\n", 2},
      {"huge number", "[[field]]\nname = \"x\"\ntype = \"int32\"\nvalue = 99999999999999999999999\n", 4},
  };
  SettingsStore store(fDir);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path path = store.PathFor("Bad");
    Write(path, c.text);
    SettingsStore::LoadResult r = store.Load("Bad");
    EXPECT_EQ(r.status, SettingsStore::Status::kInvalid);
    // The colons on both sides make the line number match as a whole, so 4 is not found in 42.
    EXPECT_NE(r.error.find(path.string() + ":" + std::to_string(c.line) + ":"), std::string::npos)
        << r.error;
    std::string error;
    // Saving has to fail although the new record is fine, because success would replace text the
    // user may still want to mend.
    EXPECT_FALSE(store.Save("Bad", BMessage(), &error));
    EXPECT_NE(error.find(path.string()), std::string::npos);
    EXPECT_EQ(Read(path), c.text);
  }
}

TEST_F(StoreTest, ModuleNamesCannotLeaveTheFolder) {
  SettingsStore store(fDir);
  // A slash would lead into another folder. PathFor answers such names with an empty path, and
  // both Save and Load must treat that as an error and not as a missing file.
  for (const char* name : {"../escape", "a/b", "", ".hidden", "x\ny"}) {
    EXPECT_TRUE(store.PathFor(name).empty()) << name;
    std::string error;
    EXPECT_FALSE(store.Save(name, BMessage(), &error)) << name;
    EXPECT_EQ(store.Load(name).status, SettingsStore::Status::kError);
  }
}

TEST_F(StoreTest, ResetDeletesOnlyThatModule) {
  SettingsStore store(fDir);
  std::string error;
  ASSERT_TRUE(store.Save("A", sample_record(), &error));
  ASSERT_TRUE(store.Save("B", sample_record(), &error));
  // Whether a save leaves its lock file behind is not laid down here. The state of B is noted
  // before the reset of A and must be the same after it.
  const bool locksKept = fs::exists(fDir / "B.lock");
  EXPECT_TRUE(store.Reset("A", &error));
  EXPECT_EQ(store.Load("A").status, SettingsStore::Status::kMissing);
  EXPECT_EQ(store.Load("B").status, SettingsStore::Status::kLoaded);
  // Nothing of A is left behind, its lock file neither.
  EXPECT_FALSE(fs::exists(fDir / "A.toml"));
  EXPECT_FALSE(fs::exists(fDir / "A.lock"));
  EXPECT_EQ(fs::exists(fDir / "B.lock"), locksKept);
  // Resetting a module that has no file succeeds, and must not leave behind a lock file made along
  // the way.
  EXPECT_TRUE(store.Reset("A", &error));
  EXPECT_FALSE(fs::exists(fDir / "A.lock"));
  // A store that is used again after a reset still works.
  ASSERT_TRUE(store.Save("A", sample_record(), &error));
  EXPECT_EQ(store.Load("A").status, SettingsStore::Status::kLoaded);
}

TEST_F(StoreTest, UnwritableFolderIsAnErrorNotACrash) {
  if (geteuid() == 0) {
    // root writes anywhere: use a path under a regular file instead.
    Write(fDir / "file", "x");
    SettingsStore store(fDir / "file" / "sub");
    std::string error;
    EXPECT_FALSE(store.Save("M", sample_record(), &error));
    EXPECT_FALSE(error.empty());
    return;
  }
  fs::create_directory(fDir / "ro");
  // Mode 0500 lets the owner list and enter the folder but create nothing in it. It stays empty,
  // so TearDown can still remove it through its parent.
  chmod((fDir / "ro").c_str(), 0500);
  SettingsStore store(fDir / "ro");
  std::string error;
  EXPECT_FALSE(store.Save("M", sample_record(), &error));
  EXPECT_FALSE(error.empty());
}

// A symlinked store file (a user's dotfiles, say) is written where the link
// leads, and stays linked; the temporary file lives beside the real one.
TEST_F(StoreTest, ALinkedStoreFileIsWrittenThroughItsLink) {
  fs::create_directory(fDir / "store");
  fs::create_directory(fDir / "dotfiles");
  SettingsStore store(fDir / "store");
  BMessage first;
  first.AddInt32("delay", 1);
  std::string error;
  ASSERT_TRUE(store.Save("Melt", first, &error)) << error;
  fs::rename(fDir / "store" / "Melt.toml", fDir / "dotfiles" / "Melt.toml");
  // A relative link is resolved from the folder that holds it, so the path starts from store and
  // not from the current folder.
  fs::create_symlink("../dotfiles/Melt.toml", fDir / "store" / "Melt.toml");

  BMessage second;
  second.AddInt32("delay", 2);
  ASSERT_TRUE(store.Save("Melt", second, &error)) << error;
  // Renaming a new file onto the link would replace the link itself and leave the old value in
  // dotfiles. This check and the one for "value = 2" catch that from both sides.
  EXPECT_TRUE(fs::is_symlink(fDir / "store" / "Melt.toml"));
  int32 delay = 0;
  SettingsStore::LoadResult r = store.Load("Melt");
  ASSERT_EQ(r.status, SettingsStore::Status::kLoaded) << r.error;
  EXPECT_EQ(r.record.FindInt32("delay", &delay), B_OK);
  EXPECT_EQ(delay, 2);
  EXPECT_NE(Read(fDir / "dotfiles" / "Melt.toml").find("value = 2"), std::string::npos);
  EXPECT_EQ(fs::directory_iterator(fDir / "dotfiles")->path().filename(), "Melt.toml");
}

// What a store file may hold that no parser should descend into: each is
// refused with its line, before toml++ (whose recursion a deep enough file
// overflowed) sees it; and what only looks deep is read.
TEST(StoreFileText, NestingIsBoundedBeforeTheParserSeesIt) {
  auto repeat = [](const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
  };
  // line counts only for refused texts, so the accepted ones carry 0. In the string case, y ends
  // in four quotes: the first is still content and the last three close it, while the escaped
  // quotes before them must not end it. A scan that lost track there would take the dots for
  // nesting.
  const struct {
    const char* what;
    std::string text;
    bool ok;
    int line;
  } cases[] = {
      // 32 000 levels in 64 KB: a stack overflow in the parser, in every command.
      {"deep dotted key", "# x\n" + repeat("a.", 32000) + "a = 1\n", false, 2},
      {"deep dotted key, quoted parts", repeat("\"a\" . ", 100) + "a = 1\n", false, 1},
      {"deep table header", "[" + repeat("a.", 100) + "a]\n", false, 1},
      {"deep inline tables", "x = " + repeat("{a.a = ", 40) + "1" + repeat("}", 40) + "\n", false, 1},
      {"deep arrays", "format = 1\nx = " + repeat("[", 70) + repeat("]", 70) + "\n", false, 2},
      {"dots in strings and comments are no nesting",
       "# " + repeat("a.", 1000) + "\nmodule = \"" + repeat("a.", 1000) + "\"\nx = '''\n" + repeat("a.", 1000) +
           "\n'''\ny = \"\"\"" + repeat("\\\"a.", 100) + "\"\"\"\"\n",
       true, 0},
      {"a few levels are fine", "a.b.c.d = 1.5\n[t.u.v]\nw = [[1.5], [2.5]]\n", true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BMessage record;
    std::string error;
    EXPECT_EQ(parse_settings_file(c.text, "f.toml", &record, &error), c.ok) << error;
    if (!c.ok) {
      // Matched up to "nested deeper than" only, so the limit may change without touching this
      // test, as long as the deep texts stay beyond it.
      EXPECT_EQ(error.rfind("f.toml:" + std::to_string(c.line) + ": nested deeper than", 0), 0u) << error;
    }
  }
}

// A field name is a key: one that could print as two lines, or hold
// terminal escapes, is refused; the error quotes it escaped.
TEST(StoreFileText, FieldNamesAreKeysAndErrorsQuoteThemEscaped) {
  const char* bad[] = {"x int32 1\\nbrightColors", "delay\\u001b[2J", "two words", "a:b", "a=b", "Gr\\u00f6\\u00dfe",
                       "\\u009b31m", ""};
  for (const char* name : bad) {
    SCOPED_TRACE(name);
    const std::string text = std::string("[[field]]\nname = \"") + name + "\"\ntype = \"int32\"\nvalue = 1\n";
    BMessage record;
    std::string error;
    EXPECT_FALSE(parse_settings_file(text, "f.toml", &record, &error));
    EXPECT_EQ(error.rfind("f.toml:2: ", 0), 0u) << error;
    // Without the cast, bytes from 0x80 up are negative where char is signed and would count as
    // below 0x20.
    for (char c : error) EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7f) << error;
    // U+009B is a control character too, but in UTF-8 it is the bytes C2 9B, both above 0x7f, so
    // the loop above cannot notice it.
    EXPECT_EQ(error.find("\xc2\x9b"), std::string::npos) << error;
  }
  // Every key a module uses is one.
  for (const char* name : {"eraseMode", "brightColors", "minWidth", "p0_1", "a-b.c"}) {
    const std::string text = std::string("[[field]]\nname = \"") + name + "\"\ntype = \"int32\"\nvalue = 1\n";
    BMessage record;
    std::string error;
    EXPECT_TRUE(parse_settings_file(text, "f.toml", &record, &error)) << name << ": " << error;
  }
}

// Nor is a record with such a name stored: it could not be read back.
TEST_F(StoreTest, ARecordWhoseNamesAreNotKeysIsNotStored) {
  SettingsStore store(fDir);
  BMessage record;
  record.AddInt32("delay", 1);
  record.AddInt32("x\nbrightColors", 1);
  std::string error;
  // One bad name refuses the whole record: delay is valid but is not stored alone, and no file
  // appears.
  EXPECT_FALSE(store.Save("Melt", record, &error));
  EXPECT_EQ(error, "field name \"x\\nbrightColors\" is not a key (letters, digits, '_', '-' and '.')");
  EXPECT_FALSE(fs::exists(store.PathFor("Melt")));
}

TEST_F(StoreTest, AFileLargerThanTheLimitIsReportedAndLeftAlone) {
  SettingsStore store(fDir);
  const fs::path path = store.PathFor("Melt");
  // At the limit, a file of comments is a valid, empty record; past it, no
  // byte of it is parsed.
  const std::string atLimit = std::string(kMaxStoreFileSize - 1, '#') + "\n";
  Write(path, atLimit);
  EXPECT_EQ(store.Load("Melt").status, SettingsStore::Status::kLoaded);
  Write(path, atLimit + "\n");
  const SettingsStore::LoadResult r = store.Load("Melt");
  // Not kInvalid, the status of damaged text: the size is judged before the contents are looked
  // at.
  EXPECT_EQ(r.status, SettingsStore::Status::kError);
  EXPECT_EQ(r.error, path.string() + ": larger than 1 MiB, too large for a settings file");
  std::string error;
  EXPECT_FALSE(store.Save("Melt", BMessage(), &error));
  EXPECT_EQ(Read(path).size(), kMaxStoreFileSize + 1);
}

// The store's folder as the XDG rules have it: a relative XDG_CONFIG_HOME
// (or HOME) would put the store in whatever folder a command runs in, so it
// is ignored.
TEST(ConfigDir, RelativeFoldersFromTheEnvironmentAreIgnored) {
  // The order has to match that of the values array below, since both are indexed by the same i.
  const char* names[] = {"UMBRA_CONFIG_DIR", "XDG_CONFIG_HOME", "HOME"};
  std::map<std::string, std::optional<std::string>> saved;
  for (const char* name : names) {
    const char* v = std::getenv(name);
    // The value is copied because setenv may invalidate the pointer from getenv. An empty optional
    // means the variable was unset, which is not the same as set to an empty string.
    saved[name] = v ? std::optional<std::string>(v) : std::nullopt;
  }
  const passwd* pw = getpwuid(getuid());
  ASSERT_NE(pw, nullptr);
  const fs::path own = fs::path(pw->pw_dir) / ".config" / "umbra";
  // Null means unset. UMBRA_CONFIG_DIR is taken as it stands, XDG_CONFIG_HOME gets /umbra and HOME
  // gets /.config/umbra. When none of them is usable, the home folder from the password database
  // takes the place of HOME.
  const struct {
    const char* umbra;
    const char* xdg;
    const char* home;
    fs::path expected;
  } cases[] = {
      {"/u", "/x", "/h", "/u"},
      {nullptr, "/x", "/h", "/x/umbra"},
      {nullptr, "relative", "/h", "/h/.config/umbra"},
      {nullptr, "", "/h", "/h/.config/umbra"},
      {nullptr, nullptr, "/h", "/h/.config/umbra"},
      {nullptr, "./x", "relative", own},
      {nullptr, nullptr, nullptr, own},
  };
  for (const auto& c : cases) {
    const char* values[] = {c.umbra, c.xdg, c.home};
    for (int i = 0; i < 3; ++i) {
      if (values[i]) {
        setenv(names[i], values[i], 1);
      } else {
        unsetenv(names[i]);
      }
    }
    // An expectation and not an assertion: a failing assertion would leave the test before the
    // variables are restored, and later tests would run with these.
    EXPECT_EQ(umbra::default_config_dir(), c.expected) << (c.xdg ? c.xdg : "-") << " " << (c.home ? c.home : "-");
  }
  for (const auto& [name, value] : saved) {
    if (value) {
      setenv(name.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }
}

// With no absolute home at all there is no store: nothing is read, and a
// write says why instead of landing in the current folder.
TEST_F(StoreTest, AStoreWithoutAFolderHoldsNothingAndTakesNoWrites) {
  // Braces, because with round brackets this line would declare a function.
  SettingsStore store{fs::path()};
  EXPECT_TRUE(store.PathFor("Melt").empty());
  EXPECT_EQ(store.Load("Melt").status, SettingsStore::Status::kMissing);
  std::string error;
  EXPECT_FALSE(store.Save("Melt", sample_record(), &error));
  EXPECT_NE(error.find("set UMBRA_CONFIG_DIR"), std::string::npos) << error;
  // With no folder there is nothing to delete, so a reset counts as done, while a save has to
  // fail.
  EXPECT_TRUE(store.Reset("Melt", &error));
  EXPECT_FALSE(fs::exists("Melt.toml"));
  EXPECT_FALSE(fs::exists("Melt.lock"));
}

// Two processes each add their own keys many times over; every key of both
// must survive, and the file must parse at every moment.
TEST_F(StoreTest, ConcurrentUpdatesLoseNothing) {
  SettingsStore store(fDir);
  constexpr int kRounds = 50;
  pid_t children[2];
  for (int c = 0; c < 2; ++c) {
    children[c] = fork();
    ASSERT_GE(children[c], 0);
    if (children[c] == 0) {
      for (int i = 0; i < kRounds; ++i) {
        std::string error;
        const std::string key = "p" + std::to_string(c) + "_" + std::to_string(i);
        // Reading, changing and writing must be one step for other processes. If both children
        // read the same record and then wrote, the later write would drop the key the earlier one
        // had added.
        if (!store.Update("Shared", [&](BMessage& m) { m.AddInt32(key.c_str(), i); }, &error))
          _exit(1);
      }
      // _exit ends the child here. Returning would carry on with the test in the child too, and
      // its TearDown would delete the folder under the other processes.
      _exit(0);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  SettingsStore::LoadResult r = store.Load("Shared");
  ASSERT_EQ(r.status, SettingsStore::Status::kLoaded) << r.error;
  // The keys run from p0_0 to p1_49 without overlap, so 2 * 50 = 100 names mean that no update was
  // lost.
  EXPECT_EQ(r.record.CountNames(B_INT32_TYPE), 2 * kRounds);
}

// A writer killed at any moment leaves the old or the new record, never a
// damaged one.
TEST_F(StoreTest, KilledWriterNeverDamagesTheFile) {
  SettingsStore store(fDir);
  std::string error;
  BMessage old_record;
  old_record.AddInt32("generation", 0);
  // A complete file has to exist before the first kill, as a child may die before it has saved
  // anything.
  ASSERT_TRUE(store.Save("K", old_record, &error));
  for (int round = 0; round < 40; ++round) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The child never leaves this loop; only the signal ends it, so it cannot run on into the
      // parent's code.
      for (int32 g = 1;; ++g) {
        BMessage m;
        m.AddInt32("generation", g);
        // The padding makes the record larger, so more of the child's time goes into writing and a
        // kill is likelier to land in the middle of it.
        for (int k = 0; k < 50; ++k) m.AddDouble(("pad" + std::to_string(k)).c_str(), k * 0.5);
        store.Save("K", m, &error);
      }
    }
    // Spreads the kills over 200 to 3199 microseconds without randomness: round 0 waits 200, round
    // 1 waits 200 + 1919 = 2119, round 2 waits 200 + 838 = 1038.
    usleep(static_cast<useconds_t>(200 + (round * 7919) % 3000));
    kill(child, SIGKILL);
    int status;
    // Waits until the child is gone, so the file is read with no writer running.
    waitpid(child, &status, 0);
    SettingsStore::LoadResult r = store.Load("K");
    ASSERT_EQ(r.status, SettingsStore::Status::kLoaded) << "round " << round << ": " << r.error;
    int32 g = -1;
    // Only the presence of the field is asked for, since any generation that was fully written is
    // a right answer.
    EXPECT_EQ(r.record.FindInt32("generation", &g), B_OK);
  }
}

}  // namespace
