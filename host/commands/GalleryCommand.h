// `umbra gallery DIR [--force]`: a static site with every module on one
// page, live in the browser where the WebAssembly program has been built,
// else as recorded animations.
#pragma once

#include <filesystem>

namespace umbra {

struct GalleryOptions {
  std::filesystem::path dir;
  // Write into a folder that exists and is not empty.
  bool force = false;
};

// Returns the exit status or throws a HostError: a usage error when DIR is
// a folder with something in it and force is off; a failure for anything
// else, in which case DIR is left as it was. A plug-in that fails to load,
// crashes, exits or hangs when tried is reported and left out; the gallery
// of the others is written, and the status is 1.
int gallery_command(const GalleryOptions& options);

}  // namespace umbra
