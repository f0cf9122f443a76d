// The folder `umbra gallery` writes. The gallery is made in a temporary
// folder beside the target and moved into place at the end, so that a
// gallery that fails half way leaves nothing behind.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "gallery/GalleryManifest.h"

namespace umbra {

class GalleryFolder {
 public:
  // The name of the list of files a gallery wrote (GalleryManifest), kept
  // in its folder so that the next gallery there knows what to replace.
  static constexpr const char* kMarker = ".umbra-gallery";

  // A target that exists as a folder with anything in it is refused (a
  // usage error) unless `force`; one that exists and is no folder is a
  // failure. Makes the target's parent folders and the temporary folder;
  // throws a HostError when they cannot be made.
  GalleryFolder(const std::filesystem::path& target, bool force);
  // Removes the temporary folder unless Commit succeeded.
  ~GalleryFolder();
  GalleryFolder(const GalleryFolder&) = delete;
  GalleryFolder& operator=(const GalleryFolder&) = delete;

  const std::filesystem::path& target() const { return fTarget; }
  // Where the gallery's files are written until Commit.
  const std::filesystem::path& work() const { return fWork; }

  // Moves the new gallery, made for `modules` (every module known), into
  // place. A missing target becomes the new folder at once. In an existing
  // folder the files the previous gallery wrote there, and that are still
  // as it wrote them, are replaced or removed (and a folder of theirs left
  // empty), as far as they bear the names a gallery gives its files
  // (is_gallery_file); anything else is kept. A
  // file of someone else's where the new gallery has one is a failure
  // naming it. On failure the target is left as it was and a HostError is
  // thrown.
  void Commit(const std::vector<std::string>& modules);

 private:
  void MoveInto(const GalleryManifest& made, const std::vector<std::string>& modules);

  std::filesystem::path fTarget;
  std::filesystem::path fWork;
  bool fCommitted = false;
};

}  // namespace umbra
