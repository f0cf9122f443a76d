// How GoogleTest shows a colour in a failure: "(r, g, b, a)".
#pragma once

#include <ostream>

#include "GraphicsDefs.h"

void PrintTo(const rgb_color& c, std::ostream* os);
