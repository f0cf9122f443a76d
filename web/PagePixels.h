// A picture as the browser's ImageData takes it: bytes red, green, blue,
// alpha. The canvas keeps 0xAARRGGBB numbers, so each shown picture is
// converted once, here, in the program, where it is a few instructions a
// pixel; the page's script copies the result as it is.
#pragma once

#include <vector>

#include "Canvas.h"

void page_pixels(const umbra::Canvas& picture, std::vector<uint8>* out);
