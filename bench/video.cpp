// What video output costs: the colour conversion of one frame, and whole
// 720p clips through ffmpeg, for a picture that holds still for many frames
// (as Fringe's does) and for one that changes every frame.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Canvas.h"
#include "base/HostError.h"
#include "output/ProgramPipe.h"
#include "output/VideoClip.h"
#include "output/Yuv420.h"

namespace {

using umbra::Canvas;

constexpr int32 kWidth = 1280;
constexpr int32 kHeight = 720;

// Rings of colour, shifted by `phase`: a busy picture, hard to compress.
void paint(Canvas* canvas, int32 phase) {
  for (int32 y = 0; y < canvas->height(); ++y) {
    umbra::pixel_t* row = canvas->WritableRow(y);
    for (int32 x = 0; x < canvas->width(); ++x) {
      const int32 d = ((x - 640) * (x - 640) + (y - 360) * (y - 360)) / 97 + phase;
      row[x] = umbra::pack_opaque(rgb_color{static_cast<uint8>(d), static_cast<uint8>(d * 3),
                                            static_cast<uint8>(255 - d), 255});
    }
  }
}

void BM_Yuv420Frame(benchmark::State& state) {
  Canvas canvas(kWidth, kHeight);
  paint(&canvas, 0);
  std::vector<uint8> out(umbra::yuv420_size(kWidth, kHeight));
  for (auto _ : state) {
    umbra::canvas_to_yuv420(canvas, kWidth, kHeight, out.data());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Yuv420Frame)->Unit(benchmark::kMillisecond);

// 600 frames (20 s at 30 fps) into a clip, each picture held for
// state.range(0) frames: 150 is Fringe's four pictures, 1 a new picture
// every frame (eight of them in turn).
void encode_clip(benchmark::State& state, const char* extension) {
  if (umbra::find_program("ffmpeg").empty()) {
    state.SkipWithError("ffmpeg is not installed");
    return;
  }
  const int64 frames = 600;
  const int64 hold = state.range(0);
  std::vector<Canvas> looks;
  for (int32 i = 0; i < 8; ++i) {
    looks.emplace_back(kWidth, kHeight);
    paint(&looks.back(), i * 7);
  }
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("umbra-bench-" + std::to_string(getpid()) + extension);
  const umbra::VideoCodec codec =
      std::string(extension) == ".mp4" ? umbra::VideoCodec::kH264 : umbra::VideoCodec::kVp9;
  for (auto _ : state) {
    try {
      umbra::FrameOutputSetup setup;
      setup.size = umbra::ViewSize{kWidth, kHeight};
      setup.frames = frames;
      umbra::VideoClip clip(file, setup, codec);
      // A new picture has changed whole; a held one not at all.
      const std::vector<umbra::PixelBox> whole = {umbra::PixelBox{0, 0, kWidth, kHeight}}, none;
      for (int64 i = 0; i < frames; ++i)
        clip.Add(looks[static_cast<size_t>((i / hold) % 8)], i % hold == 0 ? whole : none, i, 0);
      clip.Finish(0);
    } catch (const umbra::HostError& e) {
      state.SkipWithError(e.what());
      break;
    }
  }
  std::error_code ec;
  std::filesystem::remove(file, ec);
  state.SetItemsProcessed(state.iterations() * frames);
}

void BM_VideoClipMp4(benchmark::State& state) { encode_clip(state, ".mp4"); }
void BM_VideoClipWebm(benchmark::State& state) { encode_clip(state, ".webm"); }
BENCHMARK(BM_VideoClipMp4)->Arg(150)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_VideoClipWebm)->Arg(150)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
