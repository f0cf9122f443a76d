/*
 * Reads the browser's millisecond clocks and scales them to whole microseconds, dropping any
 * remainder.
 */
#include "PageTime.h"

#include <emscripten.h>

namespace umbra::web {

bigtime_t page_now() { return static_cast<bigtime_t>(emscripten_get_now() * 1000.0); }

bigtime_t wall_now() { return static_cast<bigtime_t>(EM_ASM_DOUBLE({ return Date.now(); }) * 1000.0); }

}  // namespace umbra::web
