// A render as a video clip: raw frames piped to the ffmpeg program as they
// come, H.264 in MP4 or VP9 in WebM, at the render's exact frame rate.
//
// The frames go as 4:2:0 Y'CbCr, the form both encoders want: half the bytes
// of RGB through the pipe and no conversion in ffmpeg, and a frame that
// shows what the one before it showed is not converted again.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/AtomicFile.h"
#include "output/FrameSink.h"
#include "output/ProgramPipe.h"

namespace umbra {

enum class VideoCodec {
  kH264,  // .mp4
  kVp9,   // .webm
};

class VideoClip : public FrameSink {
 public:
  // Starts ffmpeg at once, so that a machine without it is told before
  // anything runs: a HostError (status 1) saying how to install it.
  VideoClip(const std::filesystem::path& file, ViewSize size, double fps, VideoCodec codec);
  ~VideoClip() override;
  void Add(const Canvas& frame, int64 index, bigtime_t time) override;
  void Finish(bigtime_t end) override;

  // The frame size of the clip: H.264 in 4:2:0 needs even sides, so an odd
  // side gets one black row or column more (at the right, at the bottom).
  static ViewSize FrameSize(ViewSize view, VideoCodec codec);
  // The frame rate as ffmpeg reads it: a whole number, or the fraction
  // nearest to `fps` ("30000/1001").
  static std::string RateText(double fps);

 private:
  // Declared first so that it goes last: ffmpeg has been reaped before the
  // unfinished file is removed.
  AtomicFile fFile;
  ViewSize fFrameSize;
  std::unique_ptr<ProgramPipe> fProgram;
  // The last frame as it came and as it went.
  std::vector<pixel_t> fLastPixels;
  std::vector<uint8> fLastFrame;
  int64 fFrames = 0;
  bool fBroken = false;
};

}  // namespace umbra
