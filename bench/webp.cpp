// What an animated WebP render costs, encoded in one piece on one core (as
// a WebP animation is made without segments) and in segments side by side
// as `umbra render` encodes it on this machine: the render's wall time, the
// file's size, and how close each frame comes to its picture (PSNR over
// every sampled frame, decoded with libwebp's own decoder).
//
//   bench_webp [MODULE [WxH [SECONDS]]]     (default: Melt 1920x1080 5)
//
// The module is the build's plug-in, with its defaults, seed 1, 30 frames a
// second. Memory is the whole program's business: measure it from outside
// (`/usr/bin/time -v umbra render …`).
#include <webp/demux.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Message.h"
#include "base/HostError.h"
#include "base/ViewSize.h"
#include "output/WebpAnimation.h"
#include "plugin/ModuleInstance.h"
#include "plugin/Plugin.h"
#include "run/OfflineRun.h"
#include "run/Recording.h"
#include "run/TraceMute.h"

namespace fs = std::filesystem;

namespace {

constexpr double kFps = 30;
constexpr uint32 kSeed = 1;

// Records the module into `sink`: the same frames on every call.
void record(const umbra::Plugin& plugin, umbra::ViewSize size, int64 frames, umbra::RecordingSink& sink) {
  umbra::TraceMute mute;
  umbra::OfflineRunSetup setup;
  setup.size = size;
  setup.seed = kSeed;
  umbra::OfflineRun run(setup);
  umbra::RecordingPlan plan;
  plan.frames = frames;
  plan.fps = kFps;
  umbra::ModuleInstance instance(plugin, BMessage(), kSeed);
  umbra::record_frames(run, instance.saver(), plan, sink);
}

// Each frame against the animation's frame shown at its time.
class Comparison : public umbra::RecordingSink {
 public:
  explicit Comparison(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    fBytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    WebPAnimDecoderOptions options;
    WebPAnimDecoderOptionsInit(&options);
    options.color_mode = MODE_RGBA;
    const WebPData data{reinterpret_cast<const uint8_t*>(fBytes.data()), fBytes.size()};
    fDecoder = WebPAnimDecoderNew(&data, &options);
    if (!fDecoder) throw umbra::failure("cannot decode " + file.string());
  }
  ~Comparison() override { WebPAnimDecoderDelete(fDecoder); }

  bool Add(const umbra::Canvas& frame, const std::vector<umbra::PixelBox>&, int64, bigtime_t time) override {
    // The millisecond the frame was given at, as the encoder rounds it.
    const int ms = std::max(static_cast<int>((time + 500) / 1000), fLastMs + 1);
    fLastMs = ms;
    while (fEnd <= ms && WebPAnimDecoderHasMoreFrames(fDecoder)) {
      if (!WebPAnimDecoderGetNext(fDecoder, &fShown, &fEnd)) return false;
    }
    if (!fShown) return false;
    double squares = 0;
    const size_t pixels = static_cast<size_t>(frame.width()) * frame.height();
    const umbra::pixel_t* source = frame.pixels();
    for (size_t i = 0; i < pixels; ++i) {
      const rgb_color c = umbra::unpack(source[i]);
      const uint8_t channels[3] = {c.red, c.green, c.blue};
      for (int k = 0; k < 3; ++k) {
        const double d = static_cast<double>(channels[k]) - fShown[i * 4 + k];
        squares += d * d;
      }
    }
    const double mse = squares / (3.0 * static_cast<double>(pixels));
    const double psnr = mse > 0 ? 10 * std::log10(255.0 * 255.0 / mse) : 99;
    fSum += psnr;
    fMin = std::min(fMin, psnr);
    ++fCount;
    return true;
  }

  double Mean() const { return fCount ? fSum / static_cast<double>(fCount) : 0; }
  double Min() const { return fMin; }

 private:
  std::string fBytes;
  WebPAnimDecoder* fDecoder = nullptr;
  uint8_t* fShown = nullptr;
  int fEnd = 0;
  int fLastMs = -1;
  double fSum = 0, fMin = 99;
  int64 fCount = 0;
};

struct Result {
  double seconds;
  uintmax_t bytes;
  double psnrMean, psnrMin;
};

Result measure(const umbra::Plugin& plugin, umbra::ViewSize size, int64 frames, const umbra::WebpAnimation::Plan& plan,
               const fs::path& file) {
  umbra::FrameOutputSetup setup;
  setup.size = size;
  setup.frames = frames;
  setup.fps = kFps;
  const auto start = std::chrono::steady_clock::now();
  {
    umbra::WebpAnimation animation(file, setup, plan);
    record(plugin, size, frames, animation);
    animation.Finish(umbra::frame_time(frames, kFps));
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  Comparison comparison(file);
  record(plugin, size, frames, comparison);
  return {seconds, fs::file_size(file), comparison.Mean(), comparison.Min()};
}

}  // namespace

int main(int argc, char** argv) {
  const std::string module = argc > 1 ? argv[1] : "Melt";
  try {
    const umbra::ViewSize size = umbra::parse_view_size(argc > 2 ? argv[2] : "1920x1080");
    const double seconds = argc > 3 ? std::atof(argv[3]) : 5;
    const int64 frames = umbra::frame_count(seconds, kFps);
    const std::unique_ptr<umbra::Plugin> plugin =
        umbra::Plugin::Load(fs::path(UMBRA_BUILD_MODULE_DIR) / (module + ".so"), module);
    const fs::path file = fs::temp_directory_path() / ("umbra-bench-webp-" + std::to_string(getpid()) + ".webp");
    const unsigned cores = std::thread::hardware_concurrency();
    const umbra::WebpAnimation::Plan segmented = umbra::WebpAnimation::PlanFor(size, cores);
    // One segment for the whole render, encoded as it comes.
    const umbra::WebpAnimation::Plan onePiece{1e18, frames, 1, 1};
    std::printf("%s %dx%d, %.3g s at %g fps (%lld frames), %u cores\n", module.c_str(), size.width, size.height,
                seconds, kFps, static_cast<long long>(frames), cores);
    std::printf("| encoding | segments at once | wall s | bytes | PSNR mean dB | PSNR min dB |\n");
    std::printf("| --- | ---: | ---: | ---: | ---: | ---: |\n");
    Result first{};
    for (const auto& [name, plan] : {std::pair{"one piece", onePiece}, std::pair{"segments", segmented}}) {
      const Result r = measure(*plugin, size, frames, plan, file);
      if (first.bytes == 0) first = r;
      std::printf("| %s | %d | %.2f | %ju (%.2fx) | %.2f | %.2f |\n", name, plan.inFlight, r.seconds, r.bytes,
                  static_cast<double>(r.bytes) / static_cast<double>(first.bytes), r.psnrMean, r.psnrMin);
      std::fflush(stdout);
    }
    std::error_code ec;
    fs::remove(file, ec);
  } catch (const umbra::HostError& e) {
    std::fprintf(stderr, "bench_webp: %s\n", e.what());
    return 1;
  }
  return 0;
}
