#include "wayland_fixture.h"

#include <cstdlib>

namespace umbra::test {

int64_t count_colour(const Canvas& picture, uint8 r, uint8 g, uint8 b, int tolerance) {
  int64_t n = 0;
  for (int32 y = 0; y < picture.height(); ++y) {
    for (int32 x = 0; x < picture.width(); ++x) {
      const rgb_color c = unpack(picture.at(x, y));
      if (std::abs(c.red - r) <= tolerance && std::abs(c.green - g) <= tolerance && std::abs(c.blue - b) <= tolerance)
        ++n;
    }
  }
  return n;
}

}  // namespace umbra::test
