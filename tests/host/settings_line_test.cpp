// The `umbra settings` line a gallery card shows: which keys it sets, the
// form of their values, and words a shell reads back unchanged.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>

#include "GraphicsDefs.h"
#include "Message.h"
#include "settings/SettingsLine.h"

namespace umbra {
namespace {

// Called once for the defaults and once for the shown record, so the two start equal and differ
// only by what a case changes. The order of the fields matters: random is added before background,
// and the expected line names them in that order.
BMessage melt_like() {
  BMessage m;
  m.AddInt32("eraseMode", -1);
  m.AddInt32("delay", 10000);
  m.AddBool("random", true);
  m.AddFloat("ratio", 0.5f);
  m.AddDouble("handedness", 0.5);
  const rgb_color c{0, 0, 0, 255};
  m.AddData("background", B_RGB_COLOR_TYPE, &c, sizeof c, true, 1);
  const uint8 bytes[2] = {1, 2};
  m.AddData("blob", B_RAW_TYPE, bytes, sizeof bytes, false);
  return m;
}

TEST(GallerySettingsLine, SetsTheKeysThatDifferInTheFormUmbraSettingsPrints) {
  struct Case {
    const char* what;
    // A plain function pointer, which a lambda converts to only if it captures nothing; a case
    // must bring its own values.
    void (*change)(BMessage*);
    const char* line;
  } cases[] = {
      {"nothing changed: the defaults are what --reset gives", [](BMessage*) {}, "umbra settings Melt --reset"},
      {"a whole number", [](BMessage* m) { m->ReplaceInt32("delay", 5); }, "umbra settings Melt --set delay=5"},
      {"a double in its shortest form", [](BMessage* m) { m->ReplaceDouble("handedness", 0.1 + 0.2); },
       "umbra settings Melt --set handedness=0.30000000000000004"},
      {"a float as a float reads back", [](BMessage* m) { m->ReplaceFloat("ratio", 0.3f); },
       "umbra settings Melt --set ratio=0.3"},
      {"a colour as #rrggbbaa, a bool as a word, in the record's order",
       [](BMessage* m) {
         // These bytes are written out in order as two hex digits each, alpha last, which gives
         // #33669980.
         const rgb_color c{0x33, 0x66, 0x99, 0x80};
         m->ReplaceData("background", B_RGB_COLOR_TYPE, &c, sizeof c);
         m->ReplaceBool("random", false);
       },
       "umbra settings Melt --set random=false --set background=#33669980"},
      {"raw data, which --set cannot write, is left out",
       [](BMessage* m) {
         const uint8 bytes[2] = {9, 9};
         m->ReplaceData("blob", B_RAW_TYPE, bytes, sizeof bytes);
       },
       "umbra settings Melt --reset"},
      {"a key of another type than its default's is left out",
       [](BMessage* m) {
         // Replacing a field keeps its type, so the int32 has to be removed before a double can be
         // added under the same name.
         m->RemoveName("delay");
         m->AddDouble("delay", 3);
       },
       "umbra settings Melt --reset"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const BMessage defaults = melt_like();
    BMessage shown = melt_like();
    c.change(&shown);
    EXPECT_EQ(settings_line("Melt", defaults, shown), c.line);
  }
}

TEST(GallerySettingsLine, KeysAndModulesAShellWouldSplitAreQuoted) {
  BMessage defaults, shown;
  // The first two and the last can be set once quoted. In x=y=1 the key would end at the first
  // equals sign, and in a:b=1 the b would be read as a type, so the expected line has three
  // settings for five keys.
  for (const char* key : {"a key", "it's", "x=y", "a:b", "$HOME"}) {
    defaults.AddInt32(key, 0);
    shown.AddInt32(key, 1);
  }
  // Neither "x=y" nor "a:b" can be named by --set KEY=VALUE.
  EXPECT_EQ(settings_line("My Module", defaults, shown),
            "umbra settings 'My Module' --set 'a key=1' --set 'it'\\''s=1' --set '$HOME=1'");
}

// What `sh` makes of the word: printf prints its one argument.
std::string read_back(const std::string& word) {
  // printf repeats its format for every argument, so a word that the shell splits shows up as an
  // extra bar: a b without quotes would print a|b| and not a b|. The bar also marks where the word
  // ends, which keeps trailing blanks visible.
  const std::string command = "printf '%s|' " + word;
  FILE* pipe = ::popen(command.c_str(), "r");
  std::string out;
  char buffer[256];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  EXPECT_EQ(WEXITSTATUS(::pclose(pipe)), 0) << command;
  return out;
}

TEST(GallerySettingsLine, AShellReadsEveryWordBackAsOneWordUnchanged) {
  for (const std::string word : {"delay=5", "background=#336699ff", "#comment", "", "a b", "it's", "'", "$HOME",
                                 "`id`", "a;b", "a\\b", "*", "~", "tab\there", "line\nbreak", "\xc3\xa9t\xc3\xa9",
                                 "!x", "a&b|c>d<e", "(x)", "{a,b}", "-n"}) {
    SCOPED_TRACE(word);
    EXPECT_EQ(read_back(shell_word(word)), word + "|");
  }
  // The plain ones stay as they are, to read easily.
  EXPECT_EQ(shell_word("background=#336699ff"), "background=#336699ff");
  // Signs, dots and equals signs mean nothing to the shell inside such a word. A # starts a
  // comment only at the beginning of a word, so the colour above stays bare while #x is quoted.
  EXPECT_EQ(shell_word("handedness=-0.5e-3"), "handedness=-0.5e-3");
  EXPECT_EQ(shell_word("#x"), "'#x'");
}

}  // namespace
}  // namespace umbra
