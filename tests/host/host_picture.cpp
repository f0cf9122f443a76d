/*
 * Decodes the pictures that tests get from the program, so they can compare pixels, sizes and
 * timing instead of file bytes. Both functions report failure through the result's ok field and
 * throw nothing of their own for a bad file.
 */
#include "host_picture.h"

#include <png.h>
#include <webp/demux.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace umbra::test {

Picture decode_png(const std::filesystem::path& file) {
  Picture picture;
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, file.c_str())) return picture;
  // Read before the next line replaces the file's own format, which would lose the alpha flag.
  picture.hasAlpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  image.format = PNG_FORMAT_RGB;
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  // The size follows from the format set above: 8x6 in RGB takes 8 * 3 * 6 = 144 bytes.
  picture.rgb.resize(PNG_IMAGE_SIZE(image));
  picture.ok = png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr) != 0;
  return picture;
}

Animation decode_webp(const std::filesystem::path& file) {
  Animation animation;
  std::ifstream in(file, std::ios::binary);
  // The decoder reads from these bytes without copying them, so they must outlive it.
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  WebPAnimDecoderOptions options;
  if (!WebPAnimDecoderOptionsInit(&options)) return animation;
  const WebPData data{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
  WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
  if (!decoder) return animation;
  WebPAnimInfo info;
  if (WebPAnimDecoderGetInfo(decoder, &info)) {
    animation.width = static_cast<int>(info.canvas_width);
    animation.height = static_cast<int>(info.canvas_height);
    animation.loopCount = static_cast<int>(info.loop_count);
    animation.ok = true;
    while (WebPAnimDecoderHasMoreFrames(decoder)) {
      // Points into the decoder's own buffer, so it isn't freed here.
      uint8_t* frame = nullptr;
      int timestamp = 0;
      if (!WebPAnimDecoderGetNext(decoder, &frame, &timestamp)) {
        // Frames counted before the bad one stay in the result.
        animation.ok = false;
        break;
      }
      ++animation.frames;
      animation.timestampsMs.push_back(timestamp);
      animation.lastTimestampMs = timestamp;
    }
  }
  WebPAnimDecoderDelete(decoder);
  return animation;
}

}  // namespace umbra::test
