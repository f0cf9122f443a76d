// Probe's rows, as a display shows them: each Draw n of the test module
// Probe (with paint) draws a row at y = n of green 200 and blue 100 over its
// navy, so a picture caught while it runs has every row above the newest
// drawn. A row missing among them is a picture that lost what an earlier
// one showed (a box never put, a buffer not brought up to date).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <functional>

namespace umbra::test {

struct ProbeRows {
  int drawn = 0;    // rows from the top that carry their line, up to the last one that does
  int missing = 0;  // rows among those that do not
};

// `rgb(x, y, out)` gives a pixel's red, green and blue.
inline ProbeRows probe_rows(int width, int height, const std::function<void(int, int, uint8_t*)>& rgb) {
  ProbeRows rows;
  int lined = 0;
  for (int y = 0; y < height; ++y) {
    int on = 0;
    for (int x = 0; x < width; ++x) {
      uint8_t c[3];
      rgb(x, y, c);
      if (std::abs(c[1] - 200) <= 8 && std::abs(c[2] - 100) <= 8) ++on;
    }
    // Probe's columns of the same colour cross a row; its line fills it.
    if (on * 10 >= width * 8) {
      ++lined;
      rows.drawn = y + 1;
    }
  }
  rows.missing = rows.drawn - lined;
  return rows;
}

}  // namespace umbra::test
