/*
 * Picks the sink for a render's output and builds it. An explicit format, standard output or the
 * name's own extension is reduced to one lower-case extension, which is looked up in a table whose
 * rows each carry a factory. Folders of frames branch off before the lookup, and an extension
 * without a row ends in a usage error.
 */
#include "output/FrameSink.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <system_error>

#include "base/HostError.h"
#include "output/FrameFolder.h"
#include "output/StillPng.h"
#include "output/VideoClip.h"
#include "output/WebpAnimation.h"

namespace fs = std::filesystem;

namespace umbra {

namespace {

struct OutputKind {
  const char* extension;  // lower case
  const char* what;       // for the message about an unknown extension
  bool toStream;          // can be written to standard output
  // A plain function pointer is enough because the lambdas below capture nothing, which also lets
  // the table be constexpr.
  std::unique_ptr<FrameSink> (*make)(const fs::path& file, const FrameOutputSetup& setup);
};

// Every output a file name can ask for; a name without extension is a
// folder of frames.
constexpr OutputKind kOutputs[] = {
    {".png", "the last frame", true, [](const fs::path& f, const FrameOutputSetup& s) -> std::unique_ptr<FrameSink> {
       return std::make_unique<StillPng>(f, s);
     }},
    {".webp", "an animation", true, [](const fs::path& f, const FrameOutputSetup& s) -> std::unique_ptr<FrameSink> {
       return std::make_unique<WebpAnimation>(f, s);
     }},
    {".mp4", "an H.264 video", false, [](const fs::path& f, const FrameOutputSetup& s) -> std::unique_ptr<FrameSink> {
       return std::make_unique<VideoClip>(f, s, VideoCodec::kH264);
     }},
    {".webm", "a VP9 video", false, [](const fs::path& f, const FrameOutputSetup& s) -> std::unique_ptr<FrameSink> {
       return std::make_unique<VideoClip>(f, s, VideoCodec::kVp9);
     }},
};

}  // namespace

std::unique_ptr<FrameSink> make_frame_sink(const fs::path& out, const FrameOutputSetup& setup,
                                           const std::string& format) {
  const std::string text = out.string();
  const bool toStdout = text == "-";
  std::error_code ec;
  // Must come before the text.back() below, which is undefined on an empty string.
  if (text.empty()) throw usage_error("empty output name");
  std::string extension;
  if (!format.empty()) {
    extension = "." + format;
  } else if (toStdout) {
    extension = ".png";
  } else {
    // With `ec`, a path that cannot be examined counts as no folder instead of throwing. An
    // existing folder "run.v2" gets frames; if it doesn't exist, ".v2" goes to the lookup.
    if (fs::is_directory(out, ec) || text.back() == '/' || !out.has_extension())
      return std::make_unique<FrameFolder>(out, setup);
    extension = out.extension().string();
  }
  // "Clip.MP4" thus finds ".mp4"; the unsigned char parameter keeps negative char values away from
  // tolower.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  std::string known;
  for (const OutputKind& kind : kOutputs) {
    if (extension == kind.extension) {
      // A video is written by ffmpeg, which seeks in its file.
      if (toStdout && !kind.toStream)
        throw usage_error(std::string("cannot write ") + kind.what + " to standard output: give a file name");
      return kind.make(out, setup);
    }
    // Reaching the end of the loop means no row matched, so the list is complete when the error
    // uses it.
    known += std::string(known.empty() ? "" : ", ") + "a " + kind.extension + " file (" + kind.what + ")";
  }
  if (!format.empty()) throw usage_error("bad --format " + format + ": expected png, webp, mp4 or webm");
  throw usage_error("cannot tell what to write from the name " + text + ": use " + known + " or a folder");
}

}  // namespace umbra
