#include "compat.h"

#include <cstdlib>

#include "colors.h"

rgb_color* make_compat_colormap(uint32 ncolors, int32 kind, bool bright) {
  // Zeroed, so that entries no generator fills (a failed path, a count too
  // large for the generators' signed count) read as defined black.
  rgb_color* colors = new rgb_color[ncolors]();
  if (kind == -1) kind = static_cast<int32>(random() % 3);
  int32 count = static_cast<int32>(ncolors);
  switch (kind) {
    case 0: make_uniform_colormap(colors, &count); break;
    case 1: make_smooth_colormap(colors, &count); break;
    default: make_random_colormap(colors, &count, bright); break;
  }
  return colors;
}
