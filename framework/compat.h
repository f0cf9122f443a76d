// The colour-map chooser by colormap kind.
#pragma once

#include "GraphicsDefs.h"
#include "SupportDefs.h"

// A new array of ncolors colours (free with delete[]): kind -1 one of the
// three at random, 0 uniform, 1 smooth, anything else random colours.
rgb_color* make_compat_colormap(uint32 ncolors, int32 kind, bool bright);
