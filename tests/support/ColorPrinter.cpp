/*
 * Channels are cast to int, since a stream prints uint8 as characters.
 */
#include "ColorPrinter.h"

void PrintTo(const rgb_color& c, std::ostream* os) {
  *os << "(" << int(c.red) << ", " << int(c.green) << ", " << int(c.blue) << ", " << int(c.alpha)
      << ")";
}
