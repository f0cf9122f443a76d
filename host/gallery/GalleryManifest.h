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

// Where a gallery's files can be, as paths relative to its folder:
// index.html and the page's .css and .js files at the top, the recorded
// animations as webp/<module>.webp. No other path is ever written or
// removed.
bool is_gallery_file(const std::string& path);

struct ManifestEntry {
  std::string path;  // relative to the gallery's folder, '/' between parts
  uint64_t size = 0;
  std::string sha256;  // in lowercase hex
};

class GalleryManifest {
 public:
  // Every file under `folder`, which the gallery has just written. Throws
  // a HostError when one cannot be read or is no gallery file.
  static GalleryManifest Of(const std::filesystem::path& folder);
  // The list kept in `file`: a missing, unreadable or foreign file gives an
  // empty one, and a line that names no gallery file is left out.
  static GalleryManifest Read(const std::filesystem::path& file);

  // Throws a HostError when it cannot.
  void Write(const std::filesystem::path& file) const;

  // Whether `folder`/entry.path is still the file the entry describes: a
  // regular file reached through folders that are no links, of the
  // entry's size and digest.
  static bool Holds(const std::filesystem::path& folder, const ManifestEntry& entry);

  const std::vector<ManifestEntry>& entries() const { return fEntries; }

 private:
  std::vector<ManifestEntry> fEntries;
};

}  // namespace umbra
