// Frames as video encoders take them: 8-bit Y'CbCr 4:2:0 in three planes
// (Y, then Cb, then Cr), with the BT.709 matrix in the studio range, which
// is what players assume for video of any size.
#pragma once

#include <cstddef>

#include "Canvas.h"
#include "SupportDefs.h"

namespace umbra {

// Bytes of a frame: width × height of Y, and a Cb and a Cr sample for each
// 2 × 2 block (a half block at an odd edge counts whole).
size_t yuv420_size(int32 width, int32 height);

// The canvas as a frame of width × height, which may be larger than the
// canvas: the part beyond it is black. Each chroma sample is the mean of
// its block's pixels. `out` holds yuv420_size(width, height) bytes.
void canvas_to_yuv420(const Canvas& canvas, int32 width, int32 height, uint8* out);

}  // namespace umbra
