// "The screen" a module starts on: the picture a view shows before the
// module draws, and what BScreen::GetBitmap hands out.
#pragma once

#include "Canvas.h"
#include "SupportDefs.h"

namespace umbra {

// A made-up desktop of the given size: a sky-like gradient, a panel along
// the bottom, a row of icons and a few overlapping windows, so that a module
// that moves the screen's pixels around has clear shapes to work on.
Canvas builtin_screen_picture(int32 width, int32 height);
// The same picture painted over the whole canvas, at its size.
void paint_builtin_screen(Canvas* canvas);

// The screen of a preview, apart from its small view: the given picture,
// else the built-in one at the size of a desktop a preview sits on.
Canvas preview_screen_picture(const Canvas* given);

// Copies the picture onto the canvas, scaled (nearest pixel) when the sizes
// differ.
void show_picture(const Canvas& picture, Canvas* onto);

}  // namespace umbra
