// Decoding the pictures the host writes, with the image libraries
// themselves, to check what a viewer would see.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace umbra::test {

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // 3 bytes a pixel
  bool ok = false;
  bool hasAlpha = false;
};

Picture decode_png(const std::filesystem::path& file);

struct Animation {
  bool ok = false;
  int width = 0;
  int height = 0;
  int frames = 0;
  int loopCount = -1;
  int lastTimestampMs = 0;  // end of the last frame
  std::vector<int> timestampsMs;  // end of each frame
};

Animation decode_webp(const std::filesystem::path& file);

}  // namespace umbra::test
