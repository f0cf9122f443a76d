// Packing canvas pixels for a display: the row at once (a copy, a swap or
// shifts, where no channel is wider than a byte) gives what packing pixel
// by pixel gives in every bit the display reads, also packed to 16 bits,
// for the layouts displays use and for narrow channels, and reading back
// gives the colour.
#include <gtest/gtest.h>

#include <vector>

#include "live/PixelFormat.h"

namespace umbra {
namespace {

TEST(PixelFormat, ARowPacksAsEachPixelDoes) {
  struct Layout {
    const char* name;
    unsigned long red, green, blue;
    uint32_t opaque;
  };
  const Layout layouts[] = {
      {"XRGB (X, SDL on X)", 0xff0000, 0xff00, 0xff, 0},
      {"XBGR", 0xff, 0xff00, 0xff0000, 0},
      {"ARGB with its alpha set", 0xff0000, 0xff00, 0xff, 0xff000000u},
      {"ABGR with its alpha set", 0xff, 0xff00, 0xff0000, 0xff000000u},
      {"BGRX", 0xff00, 0xff0000, 0xff000000ul, 0},
      {"RGBX", 0xff000000ul, 0xff0000, 0xff00, 0},
      {"RGB565 in 32 bits", 0xf800, 0x07e0, 0x001f, 0},
      {"RGB555 in 32 bits", 0x7c00, 0x03e0, 0x001f, 0},
      {"BGR565 in 32 bits", 0x001f, 0x07e0, 0xf800, 0},
      {"30-bit", 0x3ff00000, 0xffc00, 0x3ff, 0},
  };
  std::vector<pixel_t> row;
  for (int i = 0; i < 37; ++i)
    row.push_back(pack_opaque(
        rgb_color{static_cast<uint8>(i * 7), static_cast<uint8>(255 - i), static_cast<uint8>(i * 61), 255}));
  row.push_back(pack_opaque(rgb_color{255, 255, 255, 255}));
  for (const Layout& l : layouts) {
    SCOPED_TRACE(l.name);
    const PixelFormat format(l.red, l.green, l.blue, l.opaque);
    std::vector<uint32_t> packed(row.size() + 1, 0xdeadbeefu);
    format.PackRow(row.data(), packed.data(), static_cast<int32>(row.size()));
    // The display reads its channels and its alpha, nothing else.
    const uint32_t read = static_cast<uint32_t>(l.red | l.green | l.blue) | l.opaque;
    for (size_t i = 0; i < row.size(); ++i) EXPECT_EQ(packed[i] & read, format.Pack(row[i]) & read) << i;
    EXPECT_EQ(packed.back(), 0xdeadbeefu) << "nothing past the row";
    const rgb_color c = unpack(row[5]);
    uint32_t expected = l.opaque;
    if (l.red == 0xff0000 && l.blue == 0xff) expected |= uint32_t{c.red} << 16 | uint32_t{c.green} << 8 | c.blue;
    if (l.red == 0xff && l.blue == 0xff0000) expected |= uint32_t{c.blue} << 16 | uint32_t{c.green} << 8 | c.red;
    if (l.red == 0xff000000ul) expected = uint32_t{c.red} << 24 | uint32_t{c.green} << 16 | uint32_t{c.blue} << 8;
    if (l.green == 0xff00 || l.red == 0xff000000ul) {
      EXPECT_EQ(packed[5] & read, expected);
      EXPECT_EQ(format.Unpack(packed[5]), row[5]) << "read back";
    }
    EXPECT_EQ(format.Unpack(packed[row.size() - 1]), row.back()) << "white stays white";
    if (read <= 0xffff) {
      // Straight to 16-bit pixels, eight at a time and the rest one by one.
      std::vector<uint16_t> narrow(row.size() + 1, 0xbeef);
      format.PackRow16(row.data(), narrow.data(), static_cast<int32>(row.size()));
      for (size_t i = 0; i < row.size(); ++i) EXPECT_EQ(narrow[i], format.Pack(row[i]) & read) << i;
      EXPECT_EQ(narrow.back(), 0xbeef) << "nothing past the row";
    }
  }
}

}  // namespace
}  // namespace umbra
