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
  // anything runs: a HostError (status 1) saying how to install it. A frame
  // larger than the codec defines is a usage error, raised before that.
  VideoClip(const std::filesystem::path& file, const FrameOutputSetup& setup, VideoCodec codec);
  ~VideoClip() override;
  bool Add(const Canvas& frame, const std::vector<PixelBox>& changed, int64 index, bigtime_t time) override;
  void Finish(bigtime_t end) override;

  // The frame size of the clip: H.264 in 4:2:0 needs even sides, so an odd
  // side gets one black row or column more (at the right, at the bottom).
  static ViewSize FrameSize(ViewSize view, VideoCodec codec);
  // Whether the codec's highest level (6.2, in both) defines frames of
  // this size: H.264 at most 139264 macroblocks, VP9 at most 35651584
  // pixels, 8192 x 4352 in both. Players refuse larger clips, and the
  // encoders need memory in proportion (VP9 over 100 bytes a pixel).
  static bool CodecTakes(ViewSize frame, VideoCodec codec);
  // The frame rate as ffmpeg reads it: a whole number, or the fraction
  // nearest to `fps` ("30000/1001").
  static std::string RateText(double fps);

 private:
  // First, so that a size the codec cannot take is refused before the
  // temporary file is made.
  ViewSize fFrameSize;
  // Before the program, so that it goes after it: ffmpeg has been reaped
  // before the unfinished file is removed.
  AtomicFile fFile;
  std::unique_ptr<ProgramPipe> fProgram;
  // The last frame as it went, once there is one.
  std::vector<uint8> fLastFrame;
  bool fConverted = false;
  int64 fFrames = 0;
  bool fBroken = false;
};

}  // namespace umbra
