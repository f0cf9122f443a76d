// -n / --no-clobber, as ffmpeg -n: an output that is already there is kept,
// and the command ends before doing any work.
#pragma once

#include <filesystem>

namespace umbra {

// Throws a HostError (status 1) naming `out` when something is there: a file,
// a link (even one that leads nowhere), or a folder that is not empty. An
// empty folder holds nothing to lose; "-" (standard output) is never refused.
void refuse_existing_output(const std::filesystem::path& out);

}  // namespace umbra
