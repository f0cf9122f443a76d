#include "output/VideoClip.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/HostError.h"
#include "base/TerminationSignals.h"
#include "output/Yuv420.h"

namespace umbra {

namespace {

// ffmpeg opens the host's own temporary file through the descriptor it
// inherits, so it never learns (or leaves behind) a name of its own.
constexpr const char* kOutputOfProgram = "file:/proc/self/fd/3";

std::vector<std::string> codec_arguments(VideoCodec codec) {
  switch (codec) {
    case VideoCodec::kH264:
      // veryfast: most of medium's compression at a fraction of its time,
      // so that encoding keeps up with rendering; the index goes to the
      // front so that a clip starts playing before it has all arrived.
      return {"-c:v", "libx264", "-preset", "veryfast", "-crf", "20", "-movflags", "+faststart", "-f", "mp4"};
    case VideoCodec::kVp9:
      // libvpx's real-time mode: its good-quality modes are ten times slower.
      return {"-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8", "-row-mt", "1",
              "-b:v", "0", "-crf", "32", "-f", "webm"};
  }
  return {};
}

const char* codec_name(VideoCodec codec) { return codec == VideoCodec::kH264 ? "H.264" : "VP9"; }

// The frame size, refused before anything starts when the codec cannot take it.
ViewSize checked_frame_size(const std::filesystem::path& file, ViewSize view, VideoCodec codec) {
  const ViewSize frame = VideoClip::FrameSize(view, codec);
  if (!VideoClip::CodecTakes(frame, codec))
    throw usage_error("cannot write " + file.string() + ": " + std::to_string(view.width) + "x" +
                      std::to_string(view.height) + " is larger than " + codec_name(codec) +
                      " allows (at most 8192x4352 pixels, its level 6.2)");
  return frame;
}

}  // namespace

bool VideoClip::CodecTakes(ViewSize frame, VideoCodec codec) {
  const int64 width = frame.width, height = frame.height;
  if (width > 16384 || height > 16384) return false;
  if (codec == VideoCodec::kH264) return ((width + 15) / 16) * ((height + 15) / 16) <= 139264;
  return width * height <= 35651584;
}

ViewSize VideoClip::FrameSize(ViewSize view, VideoCodec codec) {
  if (codec != VideoCodec::kH264) return view;
  return ViewSize{view.width + (view.width & 1), view.height + (view.height & 1)};
}

std::string VideoClip::RateText(double fps) {
  const double whole = std::round(fps);
  if (std::fabs(fps - whole) < 1e-9 * fps) return std::to_string(static_cast<long long>(whole));
  // The continued fraction of fps, until it matches to a part in 10^12 or
  // its denominator passes a million (beyond any rate a player knows).
  long long p0 = 0, q0 = 1, p1 = 1, q1 = 0;
  double x = fps;
  for (int i = 0; i < 64; ++i) {
    const double a = std::floor(x);
    const long long p2 = static_cast<long long>(a) * p1 + p0;
    const long long q2 = static_cast<long long>(a) * q1 + q0;
    if (q2 > 1000000) break;
    p0 = p1;
    q0 = q1;
    p1 = p2;
    q1 = q2;
    if (std::fabs(static_cast<double>(p1) / static_cast<double>(q1) - fps) <= 1e-12 * fps) break;
    const double rest = x - a;
    if (rest <= 0) break;
    x = 1.0 / rest;
  }
  return std::to_string(p1) + "/" + std::to_string(q1);
}

VideoClip::VideoClip(const std::filesystem::path& file, const FrameOutputSetup& setup, VideoCodec codec)
    : fFrameSize(checked_frame_size(file, setup.size, codec)), fFile(file) {
  const double fps = setup.fps;
  const std::filesystem::path ffmpeg = find_program("ffmpeg");
  if (ffmpeg.empty())
    throw failure("cannot write " + file.string() + ": video needs the ffmpeg program, which is not on PATH" +
                  " (install it with: apt-get install ffmpeg)");
  fLastFrame.resize(yuv420_size(fFrameSize.width, fFrameSize.height));

  std::vector<std::string> args = {
      "-hide_banner", "-nostdin", "-loglevel", "error", "-y",
      "-f", "rawvideo", "-pix_fmt", "yuv420p",
      "-video_size", std::to_string(fFrameSize.width) + "x" + std::to_string(fFrameSize.height),
      "-framerate", RateText(fps), "-i", "pipe:0", "-an",
      "-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709", "-color_range", "tv"};
  for (std::string& a : codec_arguments(codec)) args.push_back(std::move(a));
  args.push_back(kOutputOfProgram);
  fProgram = std::make_unique<ProgramPipe>(ffmpeg, args, fFile.descriptor());
}

VideoClip::~VideoClip() = default;

bool VideoClip::Add(const Canvas& frame, const std::vector<PixelBox>& changed, int64, bigtime_t) {
  if (fBroken) return false;
  // Most modules leave the picture alone for many frames at a time: the
  // frame before, converted already, goes again.
  if (!changed.empty() || !fConverted) {
    canvas_to_yuv420(frame, fFrameSize.width, fFrameSize.height, fLastFrame.data());
    fConverted = true;
  }
  if (!fProgram->Write(fLastFrame.data(), fLastFrame.size())) {
    fBroken = true;
    return false;
  }
  ++fFrames;
  return true;
}

void VideoClip::Finish(bigtime_t) {
  const std::string outcome = fProgram->Finish();
  // Ctrl-C reaches ffmpeg too, which then fails: the signal is the news.
  TerminationSignals::ThrowIfRequested();
  if (!outcome.empty()) throw failure("cannot write " + fFile.target().string() + ": " + outcome);
  if (fBroken) throw failure("cannot write " + fFile.target().string() + ": ffmpeg stopped reading the frames");
  if (fFrames == 0) throw failure("cannot write " + fFile.target().string() + ": no frames");
  fFile.Commit();
}

}  // namespace umbra
