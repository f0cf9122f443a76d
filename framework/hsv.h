// Conversions between rgb_color and hue/saturation/value.
#pragma once

#include "GraphicsDefs.h"
#include "SupportDefs.h"

// Hue in degrees (wraps past 359), saturation and value clamped to 0..1;
// channels truncated, alpha 255.
void hsv_to_rgb(int32 h, double s, double v, rgb_color* out);
// Hue 0..359, saturation and value 0..1; alpha ignored.
void rgb_to_hsv(rgb_color color, int32* h, double* s, double* v);
