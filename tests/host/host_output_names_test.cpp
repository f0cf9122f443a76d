// What the output names of `render`, `trace` and `panel` do beyond a plain
// file: -n keeps what is there, "-" is standard output (and, for --screen,
// standard input).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "host_picture.h"
#include "host_process.h"

namespace fs = std::filesystem;

namespace umbra::test {
namespace {

const std::map<std::string, std::string> kRealModules{{"UMBRA_MODULE_PATH", ""}};

void write_file(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

// The command line with "OUT" standing for the output's name.
std::vector<std::string> with_out(std::vector<std::string> args, const std::string& out) {
  for (std::string& a : args)
    if (a == "OUT") a = out;
  return args;
}

struct ClobberCase {
  const char* what;
  std::vector<std::string> args;
  bool folder;  // the output is a folder of frames holding a file
};

const std::vector<ClobberCase> kClobberCases = {
    {"render png", {"render", "Probe", "--size", "8x6", "--frames", "1", "-o", "OUT"}, false},
    {"render webp", {"render", "Probe", "--size", "8x6", "--frames", "2", "-o", "OUT"}, false},
    {"render frame folder", {"render", "Probe", "--size", "8x6", "--frames", "2", "-o", "OUT"}, true},
    {"trace --png", {"trace", "Probe", "--size", "8x6", "--frames", "1", "--png", "OUT"}, false},
    {"panel", {"panel", "Probe", "--size", "100x50", "-o", "OUT"}, false},
};

std::string out_name(const ClobberCase& c) {
  if (c.folder) return "frames";
  return c.args[0] == "render" && c.what == std::string("render webp") ? "out.webp" : "out.png";
}

// What is at `out`: a file's bytes, a folder's names.
std::string snapshot(const fs::path& out) {
  if (!fs::is_directory(out)) return read_file(out);
  std::string names;
  for (const std::string& name : entries(out)) names += name + "\n";
  return names;
}

// With -n, what is there stays and nothing runs: no log, one line naming it.
TEST(NoClobber, AnExistingOutputIsKeptAndTheCommandFails) {
  for (const ClobberCase& c : kClobberCases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const fs::path out = dir / out_name(c);
    // A folder of frames of an earlier, longer render; else a file of ours.
    if (c.folder)
      ASSERT_EQ(run_umbra({"render", "Probe", "--size", "8x6", "--frames", "5", "-o", out.string()}).status, 0);
    else
      write_file(out, "keep");
    const std::string before = snapshot(out);
    for (const char* flag : {"-n", "--no-clobber"}) {
      std::vector<std::string> args = with_out(c.args, out.string());
      args.push_back(flag);
      const Outcome r = run_umbra(args);
      EXPECT_EQ(r.status, 1) << r.err;
      EXPECT_EQ(r.out, "");
      ASSERT_EQ(r.ErrLines().size(), 1u) << r.err;
      EXPECT_NE(r.err.find(out.string()), std::string::npos) << r.err;
      EXPECT_EQ(snapshot(out), before);
      EXPECT_EQ(entries(dir.path()).size(), 1u) << "a temporary was left";
    }
    // Overwriting stays the default.
    const Outcome r = run_umbra(with_out(c.args, out.string()));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(snapshot(out), before);
  }
}

// Nothing there, an empty folder, or standard output: -n has nothing to keep.
TEST(NoClobber, NothingToKeepIsWrittenAsUsual) {
  TempDir dir;
  fs::create_directory(dir / "empty");
  for (const std::string& name : {std::string("new.png"), std::string("empty"), std::string("new")}) {
    SCOPED_TRACE(name);
    const Outcome r =
        run_umbra({"render", "Probe", "--size", "8x6", "--frames", "1", "-n", "-o", (dir / name).string()});
    EXPECT_EQ(r.status, 0) << r.err;
  }
  EXPECT_TRUE(decode_png(dir / "new.png").ok);
  EXPECT_TRUE(decode_png(dir / "empty" / "frame-000000.png").ok);
  EXPECT_TRUE(decode_png(dir / "new" / "frame-000000.png").ok);
  const Outcome r = run_umbra({"render", "Probe", "--size", "8x6", "--frames", "1", "-n", "-o", "-"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, 4), "\x89PNG");
}

// A link that leads nowhere is there too: writing would make its file.
TEST(NoClobber, ADanglingLinkIsKept) {
  TempDir dir;
  fs::create_symlink(dir / "nowhere.png", dir / "link.png");
  const Outcome r = run_umbra(
      {"render", "Probe", "--size", "8x6", "--frames", "1", "-n", "-o", (dir / "link.png").string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(fs::exists(dir / "nowhere.png"));
}

struct StdoutCase {
  const char* what;
  std::vector<std::string> args;
  bool webp;
  int width, height;
};

// "-" puts the picture, and nothing else, on standard output. Fringe prints
// a line of its own on standard output: it must not land in the picture.
TEST(StandardOutput, DashIsThePictureAlone) {
  const std::string fringe = real_module("Fringe").string();
  const std::vector<StdoutCase> cases = {
      {"render png", {"render", "Probe", "--size", "8x6", "--frames", "1", "-o", "-"}, false, 8, 6},
      {"render png of a chatty module",
       {"render", fringe, "--size", "16x12", "--frames", "2", "-o", "-"},
       false,
       16,
       12},
      {"render Panels", {"render", "Panels", "--frames", "1", "-o", "-"}, false, 640, 480},
      {"render --format png",
       {"render", "Probe", "--size", "8x6", "--frames", "1", "-o", "-", "--format", "png"},
       false,
       8,
       6},
      {"render --format webp",
       {"render", "Probe", "--size", "8x6", "--frames", "3", "-o", "-", "--format", "webp"}, true, 8, 6},
      {"trace --png", {"trace", fringe, "--size", "9x7", "--frames", "2", "--png", "-"}, false, 9, 7},
      {"panel", {"panel", "Probe", "--size", "100x50", "-o", "-"}, false, 100, 50},
  };
  for (const StdoutCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const Outcome r = run_umbra(c.args, c.args[1] == "Panels" ? kRealModules : std::map<std::string, std::string>{});
    ASSERT_EQ(r.status, 0) << r.err;
    const fs::path got = dir / "got";
    write_file(got, r.out);
    if (c.webp) {
      const Animation a = decode_webp(got);
      ASSERT_TRUE(a.ok);
      EXPECT_EQ(a.frames, 3);
      EXPECT_EQ(a.width, c.width);
    } else {
      const Picture p = decode_png(got);
      ASSERT_TRUE(p.ok);
      EXPECT_EQ(p.width, c.width);
      EXPECT_EQ(p.height, c.height);
      // The whole of standard output is the PNG: it ends with its IEND chunk.
      ASSERT_GE(r.out.size(), 8u);
      EXPECT_EQ(r.out.substr(r.out.size() - 8, 4), "IEND");
    }
    EXPECT_FALSE(fs::exists("-")) << "a file named - was made";
  }
}

// With --png -, the log moves to standard error, in full.
TEST(StandardOutput, TraceLogGoesToStandardErrorBesideThePicture) {
  const Outcome r = run_umbra({"trace", "Probe", "--size", "8x6", "--frames", "2", "--png", "-"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("construct Probe"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("stop"), std::string::npos) << r.err;
}

TEST(StandardOutput, VideoCannotGoThereAndSaysSoInOneLine) {
  for (const char* format : {"mp4", "webm"}) {
    const Outcome r = run_umbra({"render", "Probe", "--size", "8x6", "--frames", "1", "-o", "-", "--format", format});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.ErrLines().at(0).find("standard output"), std::string::npos) << r.err;
  }
  const Outcome r = run_umbra({"render", "Probe", "--frames", "1", "-o", "-", "--format", "gif"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("--format"), std::string::npos) << r.err;
}

// --format chooses over the name's extension.
TEST(StandardOutput, FormatOverridesTheName) {
  TempDir dir;
  const Outcome r = run_umbra(
      {"render", "Probe", "--size", "8x6", "--frames", "3", "--format", "webp", "-o", (dir / "clip").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(decode_webp(dir / "clip").frames, 3);
}

// --screen - reads the picture from standard input: the same view as the file.
TEST(StandardInput, ScreenDashReadsThePicture) {
  TempDir dir;
  const std::string picture = (dir / "screen.png").string();
  ASSERT_EQ(run_umbra({"render", "Probe", "--size", "20x10", "--frames", "1", "--seed", "3", "-o", picture}).status, 0);
  const std::string viaFile = (dir / "file.png").string();
  ASSERT_EQ(run_umbra({"trace", "Probe", "--size", "20x10", "--frames", "0", "--screen", picture, "--png", viaFile})
                .status,
            0);
  const Outcome r = run_program({"/bin/sh", "-c",
                                 std::string("exec \"$0\" trace Probe --size 20x10 --frames 0 --screen - --png - "
                                             ">\"$1\" <\"$2\""),
                                 UMBRA_BIN, (dir / "stdin.png").string(), picture});
  ASSERT_EQ(r.status, 0) << r.err;
  const Picture a = decode_png(viaFile);
  const Picture b = decode_png(dir / "stdin.png");
  ASSERT_TRUE(a.ok && b.ok);
  EXPECT_EQ(a.rgb, b.rgb);

  const Outcome bad = run_program({"/bin/sh", "-c", "echo junk | exec \"$0\" trace Probe --screen -", UMBRA_BIN});
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.out, "");
  EXPECT_NE(bad.err.find("standard input"), std::string::npos) << bad.err;
}

}  // namespace
}  // namespace umbra::test
