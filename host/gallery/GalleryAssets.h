// The gallery page's own files (web/page/), compiled into the program so
// that a gallery can be made wherever `umbra` runs.
#pragma once

#include <cstddef>

namespace umbra {

struct GalleryAsset {
  const char* name;  // file name in the gallery folder
  const unsigned char* data;
  size_t size;
};

extern const GalleryAsset kGalleryAssets[];
extern const size_t kGalleryAssetCount;

}  // namespace umbra
