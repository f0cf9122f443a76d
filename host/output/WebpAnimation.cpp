#include "output/WebpAnimation.h"

#include <webp/encode.h>
#include <webp/mux.h>

#include <algorithm>
#include <climits>

#include "base/HostError.h"
#include "base/TerminationSignals.h"

namespace umbra {

namespace {

// Lossy at a good quality: the frames are pictures, and a lossless clip of a
// full-HD animation would be many times larger.
constexpr float kQuality = 75.0f;
// A middle setting: method 0 is visibly worse, 4 and up cost much more time
// for little gain over hundreds of frames.
constexpr int kMethod = 2;

int milliseconds(bigtime_t time) {
  const bigtime_t ms = (time + 500) / 1000;
  return static_cast<int>(std::min<bigtime_t>(ms, INT_MAX));
}

}  // namespace

WebpAnimation::WebpAnimation(const std::filesystem::path& file, const FrameOutputSetup& setup)
    : fFile(file), fSize(setup.size) {
  const ViewSize size = setup.size;
  WebPAnimEncoderOptions options;
  if (!WebPAnimEncoderOptionsInit(&options)) throw failure("the WebP library does not match its headers");
  options.anim_params.loop_count = 0;  // play forever
  options.anim_params.bgcolor = 0xff000000;
  fEncoder = WebPAnimEncoderNew(size.width, size.height, &options);
  if (!fEncoder) throw failure("cannot start a WebP animation of " + std::to_string(size.width) + "x" +
                               std::to_string(size.height));
}

WebpAnimation::~WebpAnimation() {
  if (fEncoder) WebPAnimEncoderDelete(fEncoder);
}

bool WebpAnimation::Add(const Canvas& frame, int64, bigtime_t time) {
  if (!fError.empty()) return false;
  // Timestamps must grow; two samples within one millisecond share it.
  const int ms = std::max(milliseconds(time), fLastMillisecond + 1);
  WebPConfig config;
  WebPPicture picture;
  if (!WebPConfigInit(&config) || !WebPPictureInit(&picture)) {
    fError = "the WebP library does not match its headers";
    return false;
  }
  config.quality = kQuality;
  config.method = kMethod;
  config.thread_level = 1;  // libwebp's own helper thread for the lossy path
  picture.use_argb = 1;
  picture.width = frame.width();
  picture.height = frame.height();
  // The canvas keeps bytes red, green, blue, alpha: WebP's RGBA order.
  const bool imported = WebPPictureImportRGBA(&picture, reinterpret_cast<const uint8_t*>(frame.pixels()),
                                              frame.width() * 4) != 0;
  const bool added = imported && WebPAnimEncoderAdd(fEncoder, &picture, ms, &config) != 0;
  if (!added) {
    const char* why = imported ? WebPAnimEncoderGetError(fEncoder) : "out of memory";
    fError = "cannot write " + fFile.target().string() + ": WebP encoding failed (" + (why ? why : "") + ")";
  }
  WebPPictureFree(&picture);
  fLastMillisecond = ms;
  ++fFrames;
  return fError.empty();
}

void WebpAnimation::Finish(bigtime_t end) {
  if (fError.empty() && fFrames == 0) fError = "cannot write " + fFile.target().string() + ": no frames";
  if (!fError.empty()) throw failure(fError);
  const int endMs = std::max(milliseconds(end), fLastMillisecond + 1);
  WebPData data;
  WebPDataInit(&data);
  if (!WebPAnimEncoderAdd(fEncoder, nullptr, endMs, nullptr) || !WebPAnimEncoderAssemble(fEncoder, &data)) {
    const char* why = WebPAnimEncoderGetError(fEncoder);
    WebPDataClear(&data);
    throw failure("cannot write " + fFile.target().string() + ": WebP encoding failed (" + (why ? why : "") + ")");
  }
  // The encoder's copy of the frames can go before the file is written.
  WebPAnimEncoderDelete(fEncoder);
  fEncoder = nullptr;
  const size_t size = data.size;
  const size_t written = std::fwrite(data.bytes, 1, size, fFile.stream());
  WebPDataClear(&data);
  if (written != size) throw failure("cannot write " + fFile.target().string() + ": write failed");
  TerminationSignals::ThrowIfRequested();
  fFile.Commit();
}

}  // namespace umbra
