// How a TrueColor X visual packs red, green and blue into a pixel value, so
// that pictures move between the canvas and X images without XGetPixel or
// XPutPixel for every pixel.
#pragma once

#include <cstdint>

#include "Canvas.h"

namespace umbra {

class XPixelFormat {
 public:
  XPixelFormat(unsigned long redMask, unsigned long greenMask, unsigned long blueMask)
      : fRed(redMask), fGreen(greenMask), fBlue(blueMask) {}

  // An X pixel value from a canvas pixel.
  uint32_t ToX(pixel_t p) const {
    const rgb_color c = unpack(p);
    return fRed.Put(c.red) | fGreen.Put(c.green) | fBlue.Put(c.blue);
  }
  // A row of canvas pixels as X pixel values.
  void RowToX(const pixel_t* in, uint32_t* out, int32 count) const {
    if (fRed.mask == 0xff0000 && fGreen.mask == 0xff00 && fBlue.mask == 0xff) {
      // The usual 24-bit visual: bytes swapped around green, a loop the
      // compiler makes wide.
      for (int32 x = 0; x < count; ++x) {
        const uint32_t p = in[x];
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        out[x] = p >> 8;
#else
        out[x] = ((p & 0xffu) << 16) | (p & 0xff00u) | ((p >> 16) & 0xffu);
#endif
      }
      return;
    }
    for (int32 x = 0; x < count; ++x) out[x] = ToX(in[x]);
  }
  // An opaque canvas pixel from an X pixel value.
  pixel_t FromX(unsigned long v) const {
    return pack_opaque(rgb_color{fRed.Get(v), fGreen.Get(v), fBlue.Get(v), 255});
  }

 private:
  // One channel: where its bits sit and how many there are.
  struct Channel {
    explicit Channel(unsigned long mask) : mask(mask) {
      if (mask == 0) return;
      while (((mask >> shift) & 1) == 0) ++shift;
      while (((mask >> (shift + bits)) & 1) != 0 && bits < 32) ++bits;
    }
    uint32_t Put(uint8 value) const {
      if (bits == 0) return 0;
      const uint32_t v = bits >= 8 ? static_cast<uint32_t>(value) << (bits - 8) : value >> (8 - bits);
      return static_cast<uint32_t>((static_cast<unsigned long>(v) << shift) & mask);
    }
    uint8 Get(unsigned long pixel) const {
      if (bits == 0) return 0;
      const unsigned long v = (pixel & mask) >> shift;
      if (bits >= 8) return static_cast<uint8>(v >> (bits - 8));
      // Spread a narrow channel over the whole byte, so white stays white.
      const unsigned long top = (1ul << bits) - 1;
      return static_cast<uint8>(v * 255 / top);
    }
    unsigned long mask;
    int shift = 0;
    int bits = 0;
  };

  Channel fRed, fGreen, fBlue;
};

}  // namespace umbra
