// How a display's 32-bit pixel packs red, green and blue (an X visual, an
// SDL window surface), given by their masks, so that pictures move between
// the canvas and the display without a call for every pixel.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Canvas.h"

namespace umbra {

class PixelFormat {
 public:
  // `opaque`: bits set in every pixel packed (an alpha channel the display
  // reads); none by default. Bits outside the three masks and `opaque` are
  // the display's padding, which it does not read: PackRow leaves there
  // whatever is quickest.
  PixelFormat(unsigned long redMask, unsigned long greenMask, unsigned long blueMask, uint32_t opaque = 0)
      : fRed(redMask), fGreen(greenMask), fBlue(blueMask), fOpaque(opaque), fWay(WayOf()) {}

  // A display pixel value from a canvas pixel.
  uint32_t Pack(pixel_t p) const {
    const rgb_color c = unpack(p);
    return fRed.Put(c.red) | fGreen.Put(c.green) | fBlue.Put(c.blue) | fOpaque;
  }
  // n pixels of a row at once: as Pack, pixel by pixel. The canvas's own
  // order (nearly every display) is a plain copy; red and blue swapped,
  // other whole-byte layouts and channels of at most 8 bits (16-bit
  // displays) go four pixels at a time where SSE2 is (one shift and mask a
  // channel), so that none depends on the compiler's own vectorising to be
  // fast; wider channels take Pack.
  void PackRow(const pixel_t* in, uint32_t* out, int32 n) const {
    if (n <= 0) return;
    switch (fWay) {
      case Way::kCopy:
        std::memcpy(out, in, static_cast<size_t>(n) * sizeof(pixel_t));
        break;
      case Way::kSwapRedBlue: {
        int32 x = 0;
#if defined(__SSE2__)
        // Four pixels at a time in the instructions every x86-64 has.
        // Green and alpha stay (with the bits set in every pixel); red and
        // blue trade places.
        const __m128i opaque = _mm_set1_epi32(static_cast<int>(fOpaque));
        const __m128i keep = _mm_set1_epi32(static_cast<int>(0xff00ff00u));
        const __m128i low = _mm_set1_epi32(0xff);
        for (; x + 4 <= n; x += 4) {
          const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
          const __m128i red = _mm_and_si128(_mm_srli_epi32(p, 16), low);
          const __m128i blue = _mm_slli_epi32(_mm_and_si128(p, low), 16);
          const __m128i q = _mm_or_si128(_mm_or_si128(_mm_and_si128(p, keep), opaque), _mm_or_si128(red, blue));
          _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), q);
        }
#endif
        // 0xAARRGGBB byte-swapped is 0xBBGGRRAA; rotated right a byte, 0xAABBGGRR.
        for (; x < n; ++x) {
          const uint32_t b = __builtin_bswap32(in[x]);
          out[x] = (b >> 8 | b << 24) | fOpaque;
        }
        break;
      }
      case Way::kShifts:
        PackShifted(in, out, n);
        break;
      case Way::kEach:
        for (int32 x = 0; x < n; ++x) out[x] = Pack(in[x]);
        break;
    }
  }
  // n pixels as PackRow packs them, each narrowed to 16 bits: for a
  // display of 15- or 16-bit pixels, whose values all fit.
  void PackRow16(const pixel_t* in, uint16_t* out, int32 n) const {
    int32 x = 0;
#if defined(__SSE2__)
    // Eight at a time; SSE2 packs 32-bit numbers to 16 bits only as signed
    // ones, so they are moved into that range and back.
    const __m128i bias = _mm_set1_epi32(0x8000);
    const __m128i back = _mm_set1_epi16(static_cast<short>(0x8000));
    alignas(16) uint32_t packed[8];
    for (; x + 8 <= n; x += 8) {
      PackRow(in + x, packed, 8);
      const __m128i lo = _mm_sub_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(packed)), bias);
      const __m128i hi = _mm_sub_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(packed + 4)), bias);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_xor_si128(_mm_packs_epi32(lo, hi), back));
    }
#endif
    uint32_t one[1] = {0};
    for (; x < n; ++x) {
      PackRow(in + x, one, 1);
      out[x] = static_cast<uint16_t>(one[0]);
    }
  }
  // The display keeps the canvas's own order: PackRow is a copy.
  bool SameAsCanvas() const { return fWay == Way::kCopy; }

  // Runs of `picture` (each one row high, as Canvas::ChangedRows gives
  // them) packed to the same places of a display picture of 32-bit pixels
  // `pitch` bytes a row. Scattered runs lie apart in memory, out of the
  // cache and of the processor's own prefetching: the pixels of the runs a
  // few ahead are asked for early, on both sides.
  void PackRuns(const Canvas& picture, const std::vector<PixelBox>& runs, uint8_t* target, size_t pitch) const {
    constexpr size_t kAhead = 4;
    const auto at = [&](const PixelBox& r) {
      return reinterpret_cast<uint32_t*>(target + static_cast<size_t>(r.top) * pitch) + r.left;
    };
    for (size_t i = 0, n = runs.size(); i < n; ++i) {
      if (i + kAhead < n) {
        const PixelBox& next = runs[i + kAhead];
        const pixel_t* const from = picture.row(next.top) + next.left;
        uint32_t* const to = at(next);
        // A cache line holds 16 pixels; runs of more stream on their own.
        for (int32 k = 0; k < std::min<int32>(next.width, 64); k += 16) {
          __builtin_prefetch(from + k);
          __builtin_prefetch(to + k, 1);
        }
      }
      const PixelBox& r = runs[i];
      PackRow(picture.row(r.top) + r.left, at(r), r.width);
    }
  }
  // An opaque canvas pixel from a display pixel value.
  pixel_t Unpack(unsigned long v) const {
    return pack_opaque(rgb_color{fRed.Get(v), fGreen.Get(v), fBlue.Get(v), 255});
  }

 private:
  enum class Way { kCopy, kSwapRedBlue, kShifts, kEach };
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
    bool Byte() const { return bits == 8 && shift <= 24; }
    // At most a byte, within 32 bits: one shift and a mask from the
    // canvas's channel at `from`.
    bool Shiftable() const { return bits >= 1 && bits <= 8 && shift + bits <= 32; }
    unsigned long mask;
    int shift = 0;
    int bits = 0;
  };
  // Channel c of the canvas's pixels, taken from bit `from` of each: its
  // top bits down to the channel's width, moved to the channel's place.
  struct Move {
    int from = 0, to = 0;
    uint32_t keep = 0;
  };
  static Move MoveOf(const Channel& c, int canvasShift) {
    if (!c.Shiftable()) return Move{};
    return Move{canvasShift + 8 - c.bits, c.shift, (1u << c.bits) - 1};
  }

  void PackShifted(const pixel_t* in, uint32_t* out, int32 n) const {
    const Move r = fMoves[0], g = fMoves[1], b = fMoves[2];
    int32 x = 0;
#if defined(__SSE2__)
    // The shifts are the same for every pixel: each a count in a register.
    const __m128i rf = _mm_cvtsi32_si128(r.from), rt = _mm_cvtsi32_si128(r.to);
    const __m128i gf = _mm_cvtsi32_si128(g.from), gt = _mm_cvtsi32_si128(g.to);
    const __m128i bf = _mm_cvtsi32_si128(b.from), bt = _mm_cvtsi32_si128(b.to);
    const __m128i rk = _mm_set1_epi32(static_cast<int>(r.keep)), gk = _mm_set1_epi32(static_cast<int>(g.keep));
    const __m128i bk = _mm_set1_epi32(static_cast<int>(b.keep));
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(fOpaque));
    for (; x + 4 <= n; x += 4) {
      const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
      const __m128i red = _mm_sll_epi32(_mm_and_si128(_mm_srl_epi32(p, rf), rk), rt);
      const __m128i green = _mm_sll_epi32(_mm_and_si128(_mm_srl_epi32(p, gf), gk), gt);
      const __m128i blue = _mm_sll_epi32(_mm_and_si128(_mm_srl_epi32(p, bf), bk), bt);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                       _mm_or_si128(_mm_or_si128(red, green), _mm_or_si128(blue, opaque)));
    }
#endif
    for (; x < n; ++x) {
      const uint32_t p = in[x];
      out[x] = ((p >> r.from) & r.keep) << r.to | ((p >> g.from) & g.keep) << g.to | ((p >> b.from) & b.keep) << b.to |
               fOpaque;
    }
  }

  Way WayOf() const {
    if (!(fRed.Byte() && fGreen.Byte() && fBlue.Byte()))
      return fRed.Shiftable() && fGreen.Shiftable() && fBlue.Shiftable() ? Way::kShifts : Way::kEach;
    const bool canvasAlpha = fOpaque == 0 || fOpaque == kPixelAlphaMask;  // a canvas pixel is opaque already
    if (fGreen.shift == kPixelGreenShift && fRed.shift == kPixelRedShift && fBlue.shift == kPixelBlueShift &&
        canvasAlpha)
      return Way::kCopy;
    if (fGreen.shift == kPixelGreenShift && fRed.shift == kPixelBlueShift && fBlue.shift == kPixelRedShift &&
        (fOpaque & 0x00ffffffu) == 0)
      return Way::kSwapRedBlue;
    return Way::kShifts;
  }

  Channel fRed, fGreen, fBlue;
  uint32_t fOpaque;
  Way fWay;
  Move fMoves[3] = {MoveOf(fRed, kPixelRedShift), MoveOf(fGreen, kPixelGreenShift), MoveOf(fBlue, kPixelBlueShift)};
};

}  // namespace umbra
