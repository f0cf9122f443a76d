// Colour ramps, closed colour paths and whole colour maps, into arrays the
// caller owns.
#pragma once

#include "GraphicsDefs.h"
#include "SupportDefs.h"

// Linear in hue, saturation and value from a towards b, one step short of b;
// closed walks out and back so the array cycles without a jump.
void make_color_ramp(int32 ha, double sa, double va, int32 hb, double sb, double vb,
                     rgb_color* colors, int32* count, bool closed);
// A closed path through up to 49 points; lowers *count to the colours made,
// or sets it to 0 (array untouched) when no path can be made.
void make_color_path(int32 npoints, const int32* h, const double* s, const double* v,
                     rgb_color* colors, int32* count);
void make_color_loop(int32 ha, double sa, double va, int32 hb, double sb, double vb, int32 hc,
                     double sc, double vc, rgb_color* colors, int32* count);

void make_smooth_colormap(rgb_color* colors, int32* count);
void make_uniform_colormap(rgb_color* colors, int32* count);
void make_random_colormap(rgb_color* colors, int32* count, bool bright);
// The colour at index k moves to k + distance (mod n).
void rotate_colors(rgb_color* colors, int32 n, int32 distance);
