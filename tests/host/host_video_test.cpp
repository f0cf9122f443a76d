// `umbra render -o clip.mp4 | clip.webm`: what ffprobe and ffmpeg find in the
// clip (size, rate, length, pictures), and that a clip that fails half way,
// or cannot start, leaves nothing behind.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "output/ProgramPipe.h"
#include "host_picture.h"
#include "host_process.h"
#include "live_x11.h"

namespace fs = std::filesystem;

namespace umbra::test {
namespace {

bool have_ffmpeg() { return !find_program("ffmpeg").empty() && !find_program("ffprobe").empty(); }

#define SKIP_WITHOUT_FFMPEG() \
  if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg and ffprobe are not installed (apt-get install ffmpeg)"

std::string quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Standard output of a command; empty when it fails.
std::string capture(const std::vector<std::string>& argv) {
  std::string command;
  for (const std::string& a : argv) command += quoted(a) + " ";
  command += "2>/dev/null";
  std::FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {};
  std::string out;
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  const int status = pclose(pipe);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? out : std::string();
}

struct Stream {
  std::map<std::string, std::string> fields;
  std::string operator[](const std::string& key) const {
    const auto it = fields.find(key);
    return it == fields.end() ? std::string() : it->second;
  }
};

// What ffprobe says of the video stream and the container, counting the
// frames by decoding them.
Stream probe(const fs::path& clip) {
  const std::string text =
      capture({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
               "stream=codec_name,width,height,pix_fmt,r_frame_rate,avg_frame_rate,nb_read_frames:format=duration",
               "-of", "default=noprint_wrappers=1", clip.string()});
  Stream s;
  size_t begin = 0;
  while (begin < text.size()) {
    size_t end = text.find('\n', begin);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(begin, end - begin);
    const size_t eq = line.find('=');
    if (eq != std::string::npos) s.fields[line.substr(0, eq)] = line.substr(eq + 1);
    begin = end + 1;
  }
  return s;
}

// Every frame of the clip at its size, as RGB (3 bytes a pixel) or as grey
// levels (the luma, 1 byte).
std::vector<std::vector<uint8_t>> decode_frames(const fs::path& clip, int width, int height,
                                                bool grey = false) {
  const std::string raw = capture({"ffmpeg", "-v", "error", "-i", clip.string(), "-f", "rawvideo", "-pix_fmt",
                                   grey ? "gray" : "rgb24", "-"});
  const size_t frameBytes = static_cast<size_t>(width) * height * (grey ? 1 : 3);
  std::vector<std::vector<uint8_t>> frames;
  for (size_t at = 0; frameBytes > 0 && at + frameBytes <= raw.size(); at += frameBytes)
    frames.emplace_back(raw.begin() + static_cast<std::ptrdiff_t>(at),
                        raw.begin() + static_cast<std::ptrdiff_t>(at + frameBytes));
  return frames;
}

// Mean difference per channel between a decoded frame (clip width) and a
// picture of the view (its own width), over the view's area.
double mean_difference(const std::vector<uint8_t>& frame, int frameWidth, const Picture& view) {
  double total = 0;
  for (int y = 0; y < view.height; ++y)
    for (int x = 0; x < view.width * 3; ++x)
      total += std::abs(int(frame[(static_cast<size_t>(y) * frameWidth) * 3 + x]) -
                        int(view.rgb[(static_cast<size_t>(y) * view.width) * 3 + x]));
  return total / (static_cast<double>(view.width) * view.height * 3);
}

struct ClipCase {
  std::string name;
  std::vector<std::string> args;  // after "render Probe -o FILE"
  std::string codec;
  int width, height;  // of the clip
  std::string rate;
  int frames;
};

TEST(Video, ClipsHaveTheAskedForSizeRateAndLength) {
  SKIP_WITHOUT_FFMPEG();
  const std::vector<ClipCase> cases = {
      {"a.mp4", {"--size", "64x48", "--seconds", "2"}, "h264", 64, 48, "30/1", 60},
      {"b.webm", {"--size", "64x48", "--fps", "25", "--seconds", "1.5"}, "vp9", 64, 48, "25/1", 38},
      // A fractional rate is passed on as the exact fraction.
      {"c.mp4", {"--size", "32x24", "--fps", "12.5", "--frames", "10"}, "h264", 32, 24, "25/2", 10},
      {"d.webm", {"--size", "32x24", "--fps", "29.97", "--frames", "30"}, "vp9", 32, 24, "2997/100", 30},
      // H.264 in 4:2:0 has even sides: one black column and row more.
      {"e.mp4", {"--size", "33x17", "--frames", "12", "--fps", "24"}, "h264", 34, 18, "24/1", 12},
      // VP9 keeps odd sides as they are.
      {"f.webm", {"--size", "33x17", "--frames", "12", "--fps", "24"}, "vp9", 33, 17, "24/1", 12},
      {"g.MP4", {"--size", "16x16", "--frames", "1"}, "h264", 16, 16, "30/1", 1},
  };
  for (const ClipCase& c : cases) {
    TempDir dir;
    std::vector<std::string> args = {"render", "Probe", "--seed", "2", "-o", (dir / c.name).string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome r = run_umbra(args);
    ASSERT_EQ(r.status, 0) << c.name << ": " << r.err;
    EXPECT_EQ(r.err, "") << c.name;
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{c.name}) << c.name;  // no temporary left
    const Stream s = probe(dir / c.name);
    EXPECT_EQ(s["codec_name"], c.codec) << c.name;
    EXPECT_EQ(s["pix_fmt"], "yuv420p") << c.name;
    EXPECT_EQ(s["width"], std::to_string(c.width)) << c.name;
    EXPECT_EQ(s["height"], std::to_string(c.height)) << c.name;
    EXPECT_EQ(s["r_frame_rate"], c.rate) << c.name;
    EXPECT_EQ(s["avg_frame_rate"], c.rate) << c.name;
    EXPECT_EQ(s["nb_read_frames"], std::to_string(c.frames)) << c.name;
    const size_t slash = c.rate.find('/');
    const double fps = std::stod(c.rate.substr(0, slash)) / std::stod(c.rate.substr(slash + 1));
    EXPECT_NEAR(std::stod(s["duration"].empty() ? "0" : s["duration"]), c.frames / fps, 0.5 / fps) << c.name;
  }
}

// The clip's frames are the render's frames: the same samples of the virtual
// clock as a folder of PNG frames, in colours close to them. Panels paints a
// new picture on each one-second tick, so a frame taken at the wrong time
// differs from the right one everywhere.
TEST(Video, FramesAreTheRendersFrames) {
  SKIP_WITHOUT_FFMPEG();
  for (const std::string clip : {"p.mp4", "p.webm"}) {
    for (const std::string size : {"160x120", "159x119"}) {
      TempDir dir;
      const std::vector<std::string> common = {"render", "Panels", "--size", size, "--seed", "7",
                                               "--set", "delay=1", "--fps", "2", "--frames", "6"};
      std::vector<std::string> toClip = common, toFolder = common;
      toClip.insert(toClip.end(), {"-o", (dir / clip).string()});
      toFolder.insert(toFolder.end(), {"-o", (dir / "frames").string() + "/"});
      const Outcome a = run_umbra(toClip, {{"UMBRA_MODULE_PATH", ""}});
      ASSERT_EQ(a.status, 0) << a.err;
      const Outcome b = run_umbra(toFolder, {{"UMBRA_MODULE_PATH", ""}});
      ASSERT_EQ(b.status, 0) << b.err;

      const Stream s = probe(dir / clip);
      const int width = std::stoi(s["width"].empty() ? "0" : s["width"]);
      const int height = std::stoi(s["height"].empty() ? "0" : s["height"]);
      const std::vector<std::vector<uint8_t>> frames = decode_frames(dir / clip, width, height);
      ASSERT_EQ(frames.size(), 6u) << clip << " " << size;
      for (int i = 0; i < 6; ++i) {
        const Picture view = decode_png(dir / "frames" / ("frame-00000" + std::to_string(i) + ".png"));
        ASSERT_TRUE(view.ok);
        EXPECT_LT(mean_difference(frames[i], width, view), 12.0) << clip << " " << size << " frame " << i;
        // Frame 2k+1 still shows Draw k; frame 2k+2 shows the next picture.
        if (i + 1 < 6) {
          const Picture next = decode_png(dir / "frames" / ("frame-00000" + std::to_string(i + 1) + ".png"));
          if (i % 2 == 1) {
            EXPECT_GT(mean_difference(frames[i], width, next), 40.0) << clip << " frame " << i;
          }
        }
      }
      // The padding of an odd side is black.
      if (width > std::stoi(size.substr(0, size.find('x')))) {
        const std::vector<std::vector<uint8_t>> grey = decode_frames(dir / clip, width, height, true);
        ASSERT_EQ(grey.size(), 6u);
        for (int y = 0; y < height; ++y) EXPECT_LT(grey[0][static_cast<size_t>(y) * width + width - 1], 24) << y;
        for (int x = 0; x < width; ++x) EXPECT_LT(grey[0][static_cast<size_t>(height - 1) * width + x], 24) << x;
      }
    }
  }
}

// A folder of stand-in ffmpeg programs, each a shell script.
class FakeFfmpeg {
 public:
  explicit FakeFfmpeg(const std::string& body) {
    const fs::path script = fDir / "ffmpeg";
    std::ofstream(script) << "#!/bin/sh\nPATH=/usr/bin:/bin\n" << body << "\n";
    fs::permissions(script, fs::perms::owner_all);
  }
  std::map<std::string, std::string> Env() const { return {{"PATH", fDir.path().string()}}; }

 private:
  TempDir fDir;
};

struct FailureCase {
  std::string what;
  std::string script;  // the stand-in's body; empty: no ffmpeg at all
  std::string message;  // a part of the one line of error
};

TEST(Video, AClipThatFailsLeavesNothingBehind) {
  const std::vector<FailureCase> cases = {
      {"no ffmpeg on PATH", "", "apt-get install ffmpeg"},
      // It writes into its output, then gives up half way.
      {"ffmpeg fails", "head -c 30000 >/dev/null\necho partial >&3\necho 'encoder gave up' >&2\nexit 1",
       "ffmpeg failed with status 1: encoder gave up"},
      {"ffmpeg is killed", "head -c 30000 >/dev/null\necho partial >&3\nkill -9 $$", "killed by signal 9"},
      // Ends well but stops reading: the host must not die of SIGPIPE.
      {"ffmpeg stops reading", "exec 0<&-\necho partial >&3\nexit 0", "stopped reading"},
  };
  for (const FailureCase& c : cases) {
    TempDir out;
    const FakeFfmpeg fake(c.script.empty() ? "exit 99" : c.script);
    std::map<std::string, std::string> env = fake.Env();
    if (c.script.empty()) env["PATH"] = (out / "empty").string();
    for (const std::string clip : {"x.mp4", "x.webm"}) {
      const Outcome r =
          run_umbra({"render", "Probe", "--size", "320x240", "--frames", "40", "-o", (out / clip).string()}, env);
      EXPECT_EQ(r.status, 1) << c.what << " " << clip << ": " << r.err;
      const std::vector<std::string> lines = r.ErrLines();
      ASSERT_EQ(lines.size(), 1u) << c.what << ": " << r.err;
      EXPECT_EQ(lines[0].rfind("umbra: cannot write " + (out / clip).string() + ": ", 0), 0u) << lines[0];
      EXPECT_NE(lines[0].find(c.message), std::string::npos) << c.what << ": " << lines[0];
      EXPECT_TRUE(out.Entries().empty()) << c.what << " " << clip;
    }
  }
}

// A disk that fills up half way, as a file size limit on the real ffmpeg:
// it is stopped by SIGXFSZ, and the half-written clip goes.
TEST(Video, AFullDiskLeavesNothingBehind) {
  SKIP_WITHOUT_FFMPEG();
  const FakeFfmpeg limited("ulimit -f 8\nexec " + find_program("ffmpeg").string() + " \"$@\"");
  TempDir out;
  const Outcome r = run_umbra(
      {"render", "Probe", "--size", "320x240", "--frames", "200", "-o", (out / "big.mp4").string()}, limited.Env());
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("ffmpeg"), std::string::npos) << r.err;
  EXPECT_TRUE(out.Entries().empty());
}

// A signal stops the encoder too: ffmpeg (here a stand-in that ignores the
// signals and would read on for ever) is gone when `umbra` has ended, and
// so is the clip's temporary.
TEST(Video, ASignalStopsTheEncoderAndLeavesNothing) {
  TempDir out, store, side;
  const fs::path pidFile = side / "ffmpeg.pid";
  const FakeFfmpeg fake("echo $$ > " + pidFile.string() + "\ntrap '' INT TERM HUP\nexec cat >/dev/null");
  std::map<std::string, std::string> env = fake.Env();
  env["UMBRA_CONFIG_DIR"] = store.path().string();
  UmbraProcess umbra({"render", "Probe", "--size", "64x48", "--frames", "10000000", "-o", (out / "x.mp4").string()},
                     env);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!fs::exists(pidFile) && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  std::ifstream in(pidFile);
  pid_t encoder = 0;
  ASSERT_TRUE(in >> encoder);
  umbra.Signal(SIGTERM);
  const std::optional<Outcome> r = umbra.Wait(std::chrono::seconds(20));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 143) << r->err;
  EXPECT_EQ(r->ErrLines(), std::vector<std::string>{"umbra: interrupted by SIGTERM"});
  EXPECT_EQ(kill(encoder, 0), -1);
  EXPECT_EQ(errno, ESRCH);
  EXPECT_TRUE(out.Entries().empty());
}

// A frame larger than the codec's highest level defines is refused before
// ffmpeg starts, as a mistake on the command line.
TEST(Video, FramesLargerThanTheCodecTakesAreRefused) {
  const struct {
    const char* name;
    const char* size;
  } cases[] = {
      {"a.mp4", "8208x4352"},    // 513 x 272 macroblocks
      {"b.webm", "8192x4353"},   // a row more than 8192 x 4352
      {"c.mp4", "16384x16384"},  // the largest view
  };
  for (const auto& c : cases) {
    TempDir out;
    const Outcome r = run_umbra({"render", "Probe", "--size", c.size, "--frames", "1", "-o", (out / c.name).string()});
    EXPECT_EQ(r.status, 2) << c.name << ": " << r.err;
    ASSERT_FALSE(r.ErrLines().empty());
    EXPECT_EQ(r.ErrLines()[0].rfind("umbra: cannot write " + (out / c.name).string() + ": " + c.size + " is larger than ", 0),
              0u)
        << r.ErrLines()[0];
    EXPECT_TRUE(out.Entries().empty()) << c.name;
  }
}

}  // namespace
}  // namespace umbra::test
