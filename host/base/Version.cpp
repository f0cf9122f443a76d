/*
 * Hands out UMBRA_VERSION, which has to be defined when this compiles.
 */
#include "base/Version.h"

namespace umbra {

const char* umbra_version() { return UMBRA_VERSION; }

}  // namespace umbra
