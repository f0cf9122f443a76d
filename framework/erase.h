// Screen-erase transitions between two pictures.
#pragma once

#include "SupportDefs.h"

class BView;

// Runs effect `mode` (0..8; anything else picks one at random) at `speed`,
// then fills the view with its low colour.
void erase_window(BView* view, uint32 speed, int32 mode);
// As erase_window, with the effect painting in the low colour; the high
// colour is restored afterwards.
void erase_full_window(BView* view, uint32 speed, int32 mode);
