// `umbra gallery`: the page and its files, the recorded animations where no
// WebAssembly program is found, live cards where one is, and the rules of
// the target folder. The page in a browser is tests/web's part.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "host_picture.h"
#include "host_process.h"

namespace fs = std::filesystem;
using umbra::test::Animation;
using umbra::test::decode_webp;
using umbra::test::Outcome;
using umbra::test::run_umbra;
using umbra::test::read_file;
using umbra::test::TempDir;

namespace {

const std::vector<std::string> kModules = {"Chaosgame", "Fireworks", "Fringe", "Inkblot", "Melt",
                                           "Panels",    "Peaks",     "Tendril", "Turnworm", "Wavetrail"};
// Every module the tests' gallery finds: the real ones and the test
// plug-ins of UMBRA_MODULE_PATH.
std::vector<std::string> all_modules() {
  std::vector<std::string> names = kModules;
  names.push_back("Probe");
  names.push_back("Quiet");
  return names;
}

void write_file(const fs::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary);
  out << text;
}

// Every file and folder under `root`, by relative path, with the files'
// contents: what a test compares to see that nothing changed.
std::map<std::string, std::string> snapshot(const fs::path& root) {
  std::map<std::string, std::string> found;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = fs::relative(entry.path(), root).string();
    found[name] = entry.is_regular_file() ? read_file(entry.path()) : std::string("<folder>");
  }
  return found;
}

// The card of one module, from its <article> to its </article>.
std::string card_of(const std::string& page, const std::string& module) {
  const size_t begin = page.find("<article class=\"card\" data-module=\"" + module + "\"");
  if (begin == std::string::npos) return {};
  return page.substr(begin, page.find("</article>", begin) - begin);
}

// The text between `open` and the next "</p>", or "" when there is none.
std::string paragraph(const std::string& html, const std::string& open) {
  const size_t begin = html.find(open);
  if (begin == std::string::npos) return {};
  const size_t from = begin + open.size();
  return html.substr(from, html.find("</p>", from) - from);
}

// The names of the form's controls, in order.
std::vector<std::string> control_names(const std::string& card) {
  std::vector<std::string> names;
  const std::string key = " name=\"";
  for (size_t at = card.find(key); at != std::string::npos; at = card.find(key, at + 1)) {
    const size_t begin = at + key.size();
    const size_t end = card.find('"', begin);
    if (card.compare(end, 12, "\" data-type=") == 0) names.push_back(card.substr(begin, end - begin));
  }
  return names;
}

// A stand-in for the built WebAssembly program, naming the modules it holds.
fs::path fake_program(const TempDir& dir, const std::vector<std::string>& modules) {
  const fs::path folder = dir / "web-program";
  fs::create_directories(folder);
  write_file(folder / "umbra-web.js", "// the program, for the page to load\n");
  std::string list;
  for (const std::string& m : modules) list += m + "\n";
  write_file(folder / "umbra-web.modules", list);
  return folder;
}

Outcome gallery(const std::vector<std::string>& args, const fs::path& webDir) {
  std::vector<std::string> all{"gallery"};
  all.insert(all.end(), args.begin(), args.end());
  return run_umbra(all, {{"UMBRA_WEB_DIR", webDir.string()}});
}

}  // namespace

TEST(Gallery, WithoutTheProgramEveryCardIsARecordedAnimation) {
  TempDir dir;
  const fs::path out = dir / "site";
  const Outcome r = gallery({out.string()}, dir / "no-program");
  ASSERT_EQ(r.status, 0) << r.err;
  // The modules' own printing comes first; the last line names the page.
  ASSERT_FALSE(r.OutLines().empty());
  EXPECT_EQ(r.OutLines().back(), (out / "index.html").string());
  EXPECT_NE(r.err.find("no WebAssembly program"), std::string::npos) << r.err;

  const std::map<std::string, std::string> files = snapshot(out);
  for (const char* name : {".umbra-gallery", "gallery.css", "gallery.js", "index.html"})
    EXPECT_EQ(files.count(name), 1u) << name;
  EXPECT_EQ(files.count("umbra-web.js"), 0u);

  const std::string page = read_file(out / "index.html");
  EXPECT_NE(page.find("id=\"recorded-notice\""), std::string::npos);
  EXPECT_NE(page.find("These are recorded animations"), std::string::npos);
  EXPECT_EQ(page.find("<canvas"), std::string::npos);
  EXPECT_EQ(page.find("umbra-web.js"), std::string::npos);
  for (const std::string& module : kModules) {
    SCOPED_TRACE(module);
    const std::string card = card_of(page, module);
    ASSERT_FALSE(card.empty());
    // The title as the module's panel shows it, and its credits.
    EXPECT_NE(card.find("<h2 class=\"title\">" + module + " \u2013 an Umbra hack</h2>"), std::string::npos);
    EXPECT_GE(paragraph(card, "<p class=\"credits\">").size(), 20u);
    EXPECT_NE(card.find("<img src=\"webp/" + module + ".webp\" width=\"320\" height=\"240\""), std::string::npos);
    // A recorded card shows the defaults, and nothing to change.
    EXPECT_NE(card.find("name=\"eraseSpeed\" data-type=\"int32\" disabled"), std::string::npos);
    // 400 µs: as it goes back to a module that never reads it, or in ms.
    EXPECT_TRUE(card.find(" value=\"400\"") != std::string::npos || card.find(" value=\"0.4\"") != std::string::npos);
    EXPECT_NE(card.find("<code class=\"line\">umbra settings " + module + " --reset</code>"), std::string::npos);

    const Animation a = decode_webp(out / "webp" / (module + ".webp"));
    ASSERT_TRUE(a.ok);
    EXPECT_EQ(a.width, 320);
    EXPECT_EQ(a.height, 240);
    EXPECT_EQ(a.lastTimestampMs, 8000);
  }
  // A module without a panel is named by its file.
  EXPECT_NE(card_of(page, "Probe").find("<h2 class=\"title\">Probe</h2>"), std::string::npos);
}

TEST(Gallery, ControlsFollowTheModulesDescriptionsElseTheTypesOfTheirDefaults) {
  TempDir dir;
  const fs::path out = dir / "site";
  const Outcome r = gallery({out.string()}, fake_program(dir, all_modules()));
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string page = read_file(out / "index.html");
  struct Case {
    const char* module;
    const char* control;
  } cases[] = {
      // Range and unit, label and meaning.
      {"Fireworks",
       "<label title=\"How many rockets and sparks can be in the air at once; 0 counts as 100. Range: 0 to 100000 "
       "sparks.\"><span class=\"name\">Sparks <code>count</code></span><span class=\"value\"><input type=\"number\" "
       "step=\"1\" name=\"count\" data-type=\"int32\" min=\"0\" max=\"100000\" value=\"100\"><span "
       "class=\"unit\">sparks</span></span></label>"},
      {"Turnworm", "<input type=\"number\" step=\"any\" name=\"handedness\" data-type=\"double\" min=\"0\" max=\"1\" "
                   "value=\"0.5\">"},
      // A time in µs shows in ms (as the editor shows it), its range too.
      {"Tendril",
       "<label title=\"Time from one curve to the next. Range: 0 to 10000 ms.\"><span class=\"name\">Curve pause "
       "<code>delay</code></span><span class=\"value\"><input type=\"number\" step=\"any\" name=\"delay\" "
       "data-type=\"int32\" data-scale=\"1000\" data-decimals=\"3\" min=\"0\" max=\"10000\" value=\"200\"><span "
       "class=\"unit\">ms</span></span></label>"},
      {"Tendril", "name=\"eraseSpeed\" data-type=\"int32\" data-scale=\"1000\" data-decimals=\"3\" min=\"0\" "
                  "max=\"100\" value=\"0.4\">"},
      // A drop-down gets a line of its own.
      {"Tendril", "<label class=\"choice\" title=\"How the colour map is made, afresh after every erase.\">"},
      {"Fireworks", "<input type=\"color\" name=\"background\" data-type=\"color\" value=\"#000000\" data-alpha=\"255\">"},
      {"Fringe", "<input type=\"checkbox\" name=\"random\" data-type=\"bool\" checked>"},
      // Choices by name, the default chosen.
      {"Melt", "<select name=\"mode\" data-type=\"int32\"><option value=\"-1\" selected>one of the eleven at random"
               "</option><option value=\"0\">every way alike</option><option value=\"1\">up</option>"},
      {"Inkblot", "<option value=\"-1\" selected>random</option><option value=\"0\">random lines</option>"},
      // Keys the module never reads go back to it unchanged, unseen.
      {"Melt", "<input type=\"hidden\" name=\"eraseMode\" data-type=\"int32\" value=\"-1\">"},
      {"Fireworks", "<input type=\"hidden\" name=\"foreground\" data-type=\"color\" value=\"#ffffffff\">"},
      // Without a description: the types alone, named by their keys.
      {"Probe", "<label><span class=\"name\"><code>ratio</code></span><span class=\"value\"><input type=\"number\" "
                "step=\"any\" name=\"ratio\" data-type=\"float\" value=\""},
      {"Probe", "<input type=\"number\" step=\"1\" name=\"delay\" data-type=\"int32\" value=\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    EXPECT_NE(card_of(page, c.module).find(c.control), std::string::npos) << card_of(page, c.module);
  }
  // One control per field the module saves, and no other.
  EXPECT_EQ(control_names(card_of(page, "Melt")), (std::vector<std::string>{"eraseMode", "eraseSpeed", "delay", "mode"}));
  // A module that ships no description is no problem worth a line.
  EXPECT_EQ(r.err.find("Probe"), std::string::npos) << r.err;
}

// A description of a module made elsewhere is used as ours are (and the
// bounds the page is given are values --set takes, a float's too); one that
// is damaged or names a key the module lacks is named in one line, and the
// card falls back to the types.
TEST(Gallery, ADescriptionBesideAPlugInIsUsedAndADamagedOneNamed) {
  struct Case {
    const char* what;
    const char* description;
    const char* control;  // "" when the problem line is expected
  } cases[] = {
      {"used",
       "[[key]]\nname = \"ratio\"\nlabel = \"Ratio\"\nmeaning = \"How much.\"\nmin = 0.1\nmax = 0.3\n",
       "<label title=\"How much. Range: 0.1 to 0.3.\"><span class=\"name\">Ratio <code>ratio</code></span><span "
       "class=\"value\"><input type=\"number\" step=\"any\" name=\"ratio\" data-type=\"float\" min=\"0.1\" "
       "max=\"0.3\" value=\""},
      {"not TOML", "[[key]\nname = ", ""},
      {"a key the module lacks", "[[key]]\nname = \"nosuch\"\nlabel = \"No\"\nmeaning = \"None.\"\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const fs::path modules = dir / "modules";
    fs::create_directories(modules);
    fs::copy_file(fs::path(UMBRA_TEST_PLUGIN_DIR) / "Probe.so", modules / "Probe.so");
    write_file(modules / "Probe.settings", c.description);
    const fs::path out = dir / "site";
    const Outcome r = run_umbra({"gallery", out.string()}, {{"UMBRA_WEB_DIR", fake_program(dir, {"Probe"}).string()},
                                                            {"UMBRA_MODULE_PATH", modules.string()}});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string card = card_of(read_file(out / "index.html"), "Probe");
    if (*c.control) {
      EXPECT_NE(card.find(c.control), std::string::npos) << card;
      EXPECT_EQ(r.err.find("Probe.settings"), std::string::npos) << r.err;
      const std::map<std::string, std::string> env{{"UMBRA_MODULE_PATH", modules.string()},
                                                   {"UMBRA_CONFIG_DIR", (dir / "config").string()}};
      for (const char* value : {"0.1", "0.3"})
        EXPECT_EQ(run_umbra({"settings", "Probe", "--set", std::string("ratio=") + value}, env).status, 0) << value;
      EXPECT_EQ(run_umbra({"settings", "Probe", "--set", "ratio=0.30001"}, env).status, 2);
    } else {
      EXPECT_NE(card.find("<label><span class=\"name\"><code>ratio</code></span><span class=\"value\"><input "
                          "type=\"number\" step=\"any\" name=\"ratio\" data-type=\"float\" value=\""),
                std::string::npos)
          << card;
      // (Probe prints lines of its own there.)
      std::vector<std::string> ours;
      for (const std::string& line : r.ErrLines())
        if (line.rfind("umbra: ", 0) == 0) ours.push_back(line);
      ASSERT_EQ(ours.size(), 1u) << r.err;
      EXPECT_EQ(ours[0].rfind("umbra: " + (modules / "Probe.settings").string() + ":", 0), 0u) << r.err;
    }
  }
}

TEST(Gallery, LiveCardsForTheModulesInTheProgramRecordedOnesForTheRest) {
  TempDir dir;
  std::vector<std::string> inProgram;
  for (const std::string& m : all_modules()) {
    if (m != "Melt" && m != "Quiet") inProgram.push_back(m);
  }
  const fs::path program = fake_program(dir, inProgram);
  const fs::path out = dir / "site";
  const Outcome r = gallery({out.string()}, program);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(out / "umbra-web.js"), read_file(program / "umbra-web.js"));
  const std::string page = read_file(out / "index.html");
  EXPECT_NE(page.find("<script src=\"umbra-web.js\"></script>"), std::string::npos);
  EXPECT_NE(page.find("id=\"live-notice\""), std::string::npos);
  EXPECT_NE(page.find("Some cards are recorded animations"), std::string::npos);
  for (const std::string& module : kModules) {
    SCOPED_TRACE(module);
    const bool live = module != "Melt";
    const std::string card = card_of(page, module);
    EXPECT_EQ(card.find("data-live") != std::string::npos, live);
    EXPECT_EQ(card.find("<canvas width=\"320\" height=\"240\"") != std::string::npos, live);
    EXPECT_EQ(card.find(" disabled") == std::string::npos, live);
    EXPECT_EQ(fs::exists(out / "webp" / (module + ".webp")), !live);
  }
}

TEST(Gallery, AFolderWithSomethingInItNeedsForce) {
  TempDir dir;
  const fs::path program = fake_program(dir, all_modules());
  const fs::path out = dir / "site";
  fs::create_directories(out / "notes");
  write_file(out / "notes" / "mine.txt", "keep me");
  write_file(out / "index.html", "my own page");
  const auto before = snapshot(dir.path());

  const Outcome refused = gallery({out.string()}, program);
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("--force"), std::string::npos) << refused.err;
  EXPECT_EQ(snapshot(dir.path()), before) << "a refused gallery writes nothing, not even beside the folder";

  // A page of the user's where the gallery's would go is not replaced.
  const Outcome inTheWay = gallery({out.string(), "--force"}, program);
  EXPECT_EQ(inTheWay.status, 1);
  EXPECT_EQ(inTheWay.err, "umbra: " + (out / "index.html").string() +
                              " was not written by a gallery, and the gallery would replace it; move it away first\n");
  EXPECT_EQ(snapshot(dir.path()), before);

  fs::remove(out / "index.html");
  const Outcome forced = gallery({out.string(), "--force"}, program);
  ASSERT_EQ(forced.status, 0) << forced.err;
  EXPECT_EQ(read_file(out / "notes" / "mine.txt"), "keep me");
  EXPECT_TRUE(fs::exists(out / "index.html"));
  EXPECT_TRUE(fs::exists(out / "umbra-web.js"));
  // Nothing of the work is left beside the folder.
  std::vector<std::string> beside;
  for (const auto& entry : fs::directory_iterator(dir.path())) beside.push_back(entry.path().filename().string());
  std::sort(beside.begin(), beside.end());
  EXPECT_EQ(beside, (std::vector<std::string>{"site", "web-program"}));
}

TEST(Gallery, AnEmptyFolderOrAMissingOneIsWrittenWithoutForce) {
  TempDir dir;
  const fs::path program = fake_program(dir, all_modules());
  fs::create_directory(dir / "empty");
  fs::create_directory(dir / "plain");
  const fs::perms usual = fs::status(dir / "plain").permissions();
  for (const fs::path& out : {dir / "empty", dir / "a" / "b" / "new"}) {
    SCOPED_TRACE(out);
    const Outcome r = gallery({out.string()}, program);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists(out / "index.html"));
    // A gallery is there to be served: its folder is as open as any new one.
    EXPECT_EQ(fs::status(out).permissions(), usual);
  }
}

TEST(Gallery, ATargetThatIsAFileIsAFailure) {
  TempDir dir;
  write_file(dir / "site", "a file");
  const Outcome r = gallery({(dir / "site").string(), "--force"}, fake_program(dir, all_modules()));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("is no folder"), std::string::npos) << r.err;
  EXPECT_EQ(read_file(dir / "site"), "a file");
}

TEST(Gallery, ANewGalleryReplacesWhatTheOldOneWrote) {
  TempDir dir;
  const fs::path out = dir / "site";
  // The first gallery has recorded cards, the second none: its pictures go.
  std::vector<std::string> allButOne = all_modules();
  allButOne.pop_back();
  ASSERT_EQ(gallery({out.string()}, fake_program(dir, allButOne)).status, 0);
  ASSERT_TRUE(fs::exists(out / "webp" / "Quiet.webp"));
  write_file(out / "README", "added by hand");
  const Outcome r = gallery({out.string(), "--force"}, fake_program(dir, all_modules()));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(fs::exists(out / "webp"));
  EXPECT_EQ(read_file(out / "README"), "added by hand");
  // The list of its files, with their sizes and digests.
  std::istringstream list(read_file(out / ".umbra-gallery"));
  std::string line;
  std::vector<std::string> listed;
  while (std::getline(list, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string digest, path;
    uintmax_t size = 0;
    fields >> digest >> size >> path;
    EXPECT_EQ(digest.size(), 64u) << line;
    EXPECT_EQ(size, fs::file_size(out / path)) << line;
    listed.push_back(path);
  }
  EXPECT_EQ(listed, (std::vector<std::string>{"gallery.css", "gallery.js", "index.html", "umbra-web.js"}));
}

// --force replaces or removes only what a gallery wrote, as long as it is
// still what it wrote; never a file of the user's, whatever a list in the
// folder says, nor anything through a link or outside the folder.
TEST(Gallery, ForceRemovesOnlyWhatAGalleryWrote) {
  auto sha256 = [](const fs::path& file) {
    FILE* pipe = popen(("sha256sum '" + file.string() + "'").c_str(), "r");
    char digest[65] = {};
    if (pipe && std::fread(digest, 1, 64, pipe) != 64) digest[0] = 0;
    if (pipe) pclose(pipe);
    return std::string(digest);
  };
  auto entry = [&](const fs::path& file, const std::string& as) {
    return sha256(file) + " " + std::to_string(fs::file_size(file)) + " " + as + "\n";
  };
  struct Case {
    const char* what;
    bool earlierGallery;  // one with a recorded card (webp/Quiet.webp) first
    std::function<void(const fs::path& dir, const fs::path& out)> tamper;
    int status;
    std::vector<std::string> kept;  // files and links under dir that stay as they were
    std::vector<std::string> gone = {};  // files of the earlier gallery that go
  };
  const std::vector<Case> cases = {
      {"a picture of the user's among the gallery's", true,
       [](const fs::path&, const fs::path& out) { write_file(out / "webp" / "holiday.webp", "my holiday"); }, 0,
       {"site/webp/holiday.webp"}, {"site/webp/Quiet.webp"}},
      {"a planted list of the old kind naming the user's files", false,
       [](const fs::path&, const fs::path& out) {
         fs::create_directories(out / "photos");
         write_file(out / "thesis.tex", "my thesis");
         write_file(out / "photos" / "a.jpg", "a photo");
         write_file(out / ".umbra-gallery", "thesis.tex\nphotos\n");
       },
       0, {"site/thesis.tex", "site/photos/a.jpg"}},
      {"a planted list with the true sizes and digests of files that are no gallery's", false,
       [&](const fs::path& dir, const fs::path& out) {
         fs::create_directories(out / "photos");
         write_file(out / "thesis.tex", "my thesis");
         write_file(out / "photos" / "a.jpg", "a photo");
         write_file(dir / "outside.html", "beside the folder");
         write_file(out / ".umbra-gallery", entry(out / "thesis.tex", "thesis.tex") +
                                                entry(out / "photos" / "a.jpg", "photos/a.jpg") +
                                                entry(dir / "outside.html", "../outside.html") +
                                                entry(dir / "outside.html", (dir / "outside.html").string()));
       },
       0, {"site/thesis.tex", "site/photos/a.jpg", "outside.html"}},
      {"lines added to a gallery's list with the true sizes and digests of the user's files in the gallery's "
       "places",
       true,
       [&](const fs::path&, const fs::path& out) {
         write_file(out / "notes.html", "my notes");
         write_file(out / "style.css", "my styles");
         write_file(out / "webp" / "holiday.webp", "my holiday");
         std::ofstream(out / ".umbra-gallery", std::ios::app)
             << entry(out / "notes.html", "notes.html") << entry(out / "style.css", "style.css")
             << entry(out / "webp" / "holiday.webp", "webp/holiday.webp");
       },
       0, {"site/notes.html", "site/style.css", "site/webp/holiday.webp"}, {"site/webp/Quiet.webp"}},
      {"a file of the gallery's that the user changed and the new one would write", true,
       [](const fs::path&, const fs::path& out) { write_file(out / "gallery.css", "my styles"); }, 1,
       {"site/gallery.css", "site/webp/Quiet.webp", "site/index.html"}},
      {"a picture of the gallery's that the user changed", true,
       [](const fs::path&, const fs::path& out) { write_file(out / "webp" / "Quiet.webp", "my picture now"); }, 0,
       {"site/webp/Quiet.webp"}},
      {"the pictures' folder made a link to the user's pictures", true,
       [](const fs::path& dir, const fs::path& out) {
         fs::rename(out / "webp", dir / "pictures");
         fs::create_directory_symlink(dir / "pictures", out / "webp");
       },
       0, {"pictures/Quiet.webp", "site/webp"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const fs::path out = dir / "site";
    if (c.earlierGallery) {
      std::vector<std::string> allButOne = all_modules();
      allButOne.pop_back();
      ASSERT_EQ(gallery({out.string()}, fake_program(dir, allButOne)).status, 0);
      ASSERT_TRUE(fs::exists(out / "webp" / "Quiet.webp"));
    } else {
      fs::create_directory(out);
    }
    c.tamper(dir.path(), out);
    // The new gallery records nothing: every earlier picture is stale.
    const fs::path allLive = fake_program(dir, all_modules());
    std::map<std::string, std::string> before;
    for (const std::string& path : c.kept) {
      const fs::path file = dir / path;
      before[path] = fs::is_symlink(file) ? "link to " + fs::read_symlink(file).string() : read_file(file);
    }
    const auto all = snapshot(dir.path());
    const Outcome r = gallery({out.string(), "--force"}, allLive);
    EXPECT_EQ(r.status, c.status) << r.err;
    for (const auto& [path, content] : before) {
      const fs::path file = dir / path;
      EXPECT_EQ(fs::is_symlink(file) ? "link to " + fs::read_symlink(file).string() : read_file(file), content)
          << path;
    }
    for (const std::string& path : c.gone) EXPECT_FALSE(fs::exists(dir / path)) << path;
    if (c.status == 0) {
      EXPECT_TRUE(fs::exists(out / "index.html"));
      EXPECT_FALSE(fs::exists(out / "webp" / "Melt.webp"));
    } else {
      EXPECT_NE(r.err.find("was not written by a gallery"), std::string::npos) << r.err;
      EXPECT_EQ(snapshot(dir.path()), all);
    }
  }
}

TEST(Gallery, AGalleryThatFailsHalfWayLeavesNothing) {
  TempDir dir;
  // Recorded, as the program does not hold it: a plug-in that passes a
  // first look and throws in its 30th Draw, found after the good ones.
  const fs::path program = fake_program(dir, all_modules());
  const std::string path = std::string(UMBRA_TEST_PLUGIN_DIR) + ":" + UMBRA_TEST_PLUGIN_DIR + "/late-throw";
  const std::map<std::string, std::string> env{{"UMBRA_WEB_DIR", program.string()}, {"UMBRA_MODULE_PATH", path}};

  const fs::path fresh = dir / "fresh";
  const auto before = snapshot(dir.path());
  Outcome r = run_umbra({"gallery", fresh.string()}, env);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "umbra: ThrowLate threw in Draw: misbehaving on purpose\n");
  EXPECT_EQ(snapshot(dir.path()), before);

  const fs::path old = dir / "old";
  ASSERT_EQ(gallery({old.string()}, program).status, 0);
  const auto previous = snapshot(dir.path());
  r = run_umbra({"gallery", old.string(), "--force"}, env);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(snapshot(dir.path()), previous);
}

// Plug-ins that fail to load, or crash, throw, exit or hang when first
// tried, are each reported in a line and left out; the gallery shows the
// others.
TEST(Gallery, PlugInsThatFailWhenTriedAreLeftOut) {
  TempDir dir;
  const std::string plugins = UMBRA_TEST_PLUGIN_DIR;
  const fs::path out = dir / "site";
  const Outcome r = run_umbra({"gallery", out.string()},
                              {{"UMBRA_WEB_DIR", fake_program(dir, all_modules()).string()},
                               {"UMBRA_MODULE_PATH", plugins + ":" + plugins + "/broken:" + plugins + "/misbehaving"},
                               {"UMBRA_PROBE_TIMEOUT", "1"}});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.OutLines().back(), (out / "index.html").string());
  const std::string page = read_file(out / "index.html");
  for (const std::string& module : all_modules()) EXPECT_FALSE(card_of(page, module).empty()) << module;
  for (const char* bad : {"NoFactory", "NullFactory", "AbortInfo", "CrashDraw", "CrashStart", "ExitDraw",
                          "HangDraw", "CloseHangDraw", "FakeProgressDraw", "ThrowFactory"}) {
    EXPECT_TRUE(card_of(page, bad).empty()) << bad;
    EXPECT_NE(r.err.find(bad), std::string::npos) << bad << ":\n" << r.err;
  }
  EXPECT_EQ(r.ErrLines().size(), 13u) << r.err;
}
