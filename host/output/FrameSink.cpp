#include "output/FrameSink.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "output/FrameFolder.h"
#include "base/HostError.h"
#include "output/StillPng.h"
#include "output/VideoClip.h"
#include "output/WebpAnimation.h"

namespace fs = std::filesystem;

namespace umbra {

std::unique_ptr<FrameSink> make_frame_sink(const fs::path& out, ViewSize size, int64 count, double fps) {
  const std::string text = out.string();
  std::error_code ec;
  if (text.empty()) throw usage_error("empty output name");
  if (fs::is_directory(out, ec) || text.back() == '/' || !out.has_extension())
    return std::make_unique<FrameFolder>(out);
  std::string extension = out.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension == ".png") return std::make_unique<StillPng>(out, count);
  if (extension == ".webp") return std::make_unique<WebpAnimation>(out, size);
  if (extension == ".mp4") return std::make_unique<VideoClip>(out, size, fps, VideoCodec::kH264);
  if (extension == ".webm") return std::make_unique<VideoClip>(out, size, fps, VideoCodec::kVp9);
  throw usage_error("cannot tell what to write from the name " + text +
                    ": use a .png file (the last frame), a .webp file (an animation), an .mp4 or .webm"
                    " file (a video) or a folder");
}

}  // namespace umbra
