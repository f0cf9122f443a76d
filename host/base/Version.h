// The version of this build of Umbra, as `umbra --version` prints it.
#pragma once

namespace umbra {

const char* umbra_version();

}  // namespace umbra
