// The list a gallery keeps of the files it wrote, with their sizes and
// SHA-256 digests, so that the next gallery in the same folder replaces or
// removes those files and nothing else: a file counts as the gallery's
// only while it is still what the list says, and only where a gallery's
// file can be.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace umbra {

// The names a gallery gives its files, as paths relative to its folder:
// index.html, the page's own styles and scripts and the WebAssembly
// program's script at the top, and webp/<module>.webp for each of
// `modules`. No other path is ever written or removed, whatever a list in
// the folder says: every line of that list can be forged.
bool is_gallery_file(const std::string& path, const std::vector<std::string>& modules);

struct ManifestEntry {
  std::string path;  // relative to the gallery's folder, '/' between parts
  uint64_t size = 0;
  std::string sha256;  // in lowercase hex
};

class GalleryManifest {
 public:
  // Every file under `folder`, which the gallery has just written for
  // `modules`. Throws a HostError when one cannot be read or is no gallery
  // file.
  static GalleryManifest Of(const std::filesystem::path& folder, const std::vector<std::string>& modules);
  // The list kept in `file`: a missing, unreadable or foreign file gives an
  // empty one, and a line that names no gallery file of `modules` is left
  // out.
  static GalleryManifest Read(const std::filesystem::path& file, const std::vector<std::string>& modules);

  // Throws a HostError when it cannot.
  void Write(const std::filesystem::path& file) const;

  // Whether `folder`/entry.path is still the file the entry describes: a
  // regular file reached through folders that are no links, of the
  // entry's size and digest. (Read has already left out every entry that
  // names no file of a gallery.)
  static bool Holds(const std::filesystem::path& folder, const ManifestEntry& entry);

  const std::vector<ManifestEntry>& entries() const { return fEntries; }

 private:
  std::vector<ManifestEntry> fEntries;
};

}  // namespace umbra
