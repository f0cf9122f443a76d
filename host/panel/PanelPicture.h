// A configuration panel as the platform would show it: the panel's view
// colour, and the text of its string and text views drawn at the places
// their frames, fonts and line layout give.
#pragma once

#include "Canvas.h"
#include "View.h"

namespace umbra {

class TextPainter;

// Draws the panel and its children onto the canvas with the panel's top
// left corner at (x, y), clipped to the canvas.
void draw_panel(const BView& panel, TextPainter& text, Canvas* canvas, int32 x = 0, int32 y = 0);

}  // namespace umbra
