/*
 * Records which files a gallery consists of and later tells whether they are unchanged. Of walks a
 * finished folder and digests each file, Write stores the result as text lines, Read parses such
 * lines back, and Holds digests a file again to compare it with its entry. Both Of and Read pass
 * paths through is_gallery_file, but a foreign name is an error in the first and a skipped line in
 * the second.
 */
#include "gallery/GalleryManifest.h"

#include <fcntl.h>
#include <nettle/sha2.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

#include "base/Descriptor.h"
#include "base/HostError.h"
#include "gallery/GalleryAssets.h"
#include "gallery/WebProgram.h"

namespace fs = std::filesystem;

namespace umbra {

namespace {

constexpr const char* kHeading = "# umbra gallery: the files it wrote, with their sizes and SHA-256";
constexpr const char* kPictureFolder = "webp";
// A list longer than this is no list of ours.
constexpr off_t kLimit = 1 << 20;

bool ends_with(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The digest of what is left to read of `fd`, and the number of bytes.
bool digest(int fd, std::string* hex, uint64_t* size) {
  sha256_ctx context;
  sha256_init(&context);
  unsigned char buffer[65536];
  *size = 0;
  // Reads in pieces of up to 64 KiB, so memory use does not grow with the file; an interrupted
  // read is simply tried again.
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    sha256_update(&context, static_cast<size_t>(n), buffer);
    *size += static_cast<uint64_t>(n);
  }
  unsigned char out[SHA256_DIGEST_SIZE];
  sha256_digest(&context, sizeof out, out);
  static const char kDigits[] = "0123456789abcdef";
  hex->clear();
  for (unsigned char b : out) {
    // High half first: the byte 0x3f becomes "3f". The 32 bytes give the 64 characters that Read
    // expects before the first space.
    hex->push_back(kDigits[b >> 4]);
    hex->push_back(kDigits[b & 15]);
  }
  return true;
}

// Opens folder/path for reading, each part below `folder` a real folder
// and the last a regular file; -1 when it is not.
int open_inside(const fs::path& folder, const std::string& path) {
  // O_NOFOLLOW guards only the last part of a path, so the path is opened one part at a time, each
  // relative to the folder opened before it. For "webp/a.webp" that is `folder`, then "webp", then
  // "a.webp". `folder` itself may be a link. The caller owns the descriptor returned.
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  size_t begin = 0;
  while (dir >= 0) {
    const size_t slash = path.find('/', begin);
    const std::string part = path.substr(begin, slash == std::string::npos ? std::string::npos : slash - begin);
    const bool last = slash == std::string::npos;
    // Without waiting on a FIFO planted there.
    const int next =
        ::openat(dir, part.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | (last ? O_NONBLOCK : O_DIRECTORY));
    ::close(dir);
    if (last) {
      struct stat st;
      if (next >= 0 && (::fstat(next, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(next);
        return -1;
      }
      return next;
    }
    // When openat failed this is -1, which ends the loop.
    dir = next;
    begin = slash + 1;
  }
  return -1;
}

}  // namespace

bool is_gallery_file(const std::string& path, const std::vector<std::string>& modules) {
  if (path == "index.html" || path == kWebScript) return true;
  for (size_t i = 0; i < kGalleryAssetCount; ++i)
    if (path == kGalleryAssets[i].name) return true;
  const std::string prefix = std::string(kPictureFolder) + "/";
  if (path.compare(0, prefix.size(), prefix) != 0 || !ends_with(path, ".webp")) return false;
  // The 5 is the length of ".webp": "webp/clock.webp" has 15 characters, and 15 - 5 - 5 leaves
  // "clock". Prefix and tail cannot overlap, since one ends in '/' and the other starts with '.',
  // so the length does not go below zero. The exact match with a known module also turns away
  // names with further slashes or "..", unless a module is called that.
  const std::string module = path.substr(prefix.size(), path.size() - prefix.size() - 5);
  return std::find(modules.begin(), modules.end(), module) != modules.end();
}

GalleryManifest GalleryManifest::Of(const fs::path& folder, const std::vector<std::string>& modules) {
  GalleryManifest manifest;
  std::error_code ec;
  // The walk finds whatever is in the folder, so the list itself must be written there only
  // afterwards, as GalleryFolder::Commit does. An error while advancing ends the loop and is
  // thrown below it.
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_directory(ec)) continue;
    const std::string path = it->path().lexically_relative(folder).generic_string();
    if (!is_gallery_file(path, modules)) throw failure("the gallery would write " + path + ", which is no file of a gallery");
    ManifestEntry entry;
    entry.path = path;
    const Descriptor fd(open_inside(folder, path));
    if (fd.get() < 0 || !digest(fd.get(), &entry.sha256, &entry.size))
      throw failure("cannot read " + it->path().string() + ": " + std::strerror(errno));
    manifest.fEntries.push_back(std::move(entry));
  }
  if (ec) throw failure("cannot read " + folder.string() + ": " + ec.message());
  // A directory is walked in no particular order; sorting gives the same files the same list.
  std::sort(manifest.fEntries.begin(), manifest.fEntries.end(),
            [](const ManifestEntry& a, const ManifestEntry& b) { return a.path < b.path; });
  return manifest;
}

GalleryManifest GalleryManifest::Read(const fs::path& file, const std::vector<std::string>& modules) {
  GalleryManifest manifest;
  const Descriptor fd(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat st;
  // An empty list means that no file counts as the earlier gallery's, so GalleryFolder then
  // replaces none. The size is checked before memory is set aside for the text.
  if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kLimit) return manifest;
  std::string text(static_cast<size_t>(st.st_size), '\0');
  size_t got = 0;
  while (got < text.size()) {
    const ssize_t n = ::read(fd.get(), text.data() + got, text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    // The file may have become shorter since fstat; what was read up to here is still parsed.
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  text.resize(got);
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    // "<sha256> <size> <path>"; the path is the rest of the line.
    if (line.empty() || line[0] == '#') continue;
    const size_t first = line.find(' ');
    const size_t second = first == std::string::npos ? first : line.find(' ', first + 1);
    if (second == std::string::npos || first != 64) continue;
    ManifestEntry entry;
    entry.sha256 = line.substr(0, first);
    if (entry.sha256.find_first_not_of("0123456789abcdef") != std::string::npos) continue;
    const std::string size = line.substr(first + 1, second - first - 1);
    // The largest number of 19 digits, 9999999999999999999, still fits in 64 bits, so stoull below
    // cannot throw for overflow; 20 digits might not fit.
    if (size.empty() || size.size() > 19 || size.find_first_not_of("0123456789") != std::string::npos) continue;
    entry.size = std::stoull(size);
    entry.path = line.substr(second + 1);
    if (!is_gallery_file(entry.path, modules)) continue;
    manifest.fEntries.push_back(std::move(entry));
  }
  return manifest;
}

void GalleryManifest::Write(const fs::path& file) const {
  std::ofstream out(file, std::ios::binary);
  out << kHeading << '\n';
  for (const ManifestEntry& e : fEntries) out << e.sha256 << ' ' << e.size << ' ' << e.path << '\n';
  // Closing writes out what is still buffered, so a full disk may show only here; the stream is
  // therefore tested after it.
  out.close();
  if (!out) throw failure("cannot write " + file.string());
}

bool GalleryManifest::Holds(const fs::path& folder, const ManifestEntry& entry) {
  const Descriptor fd(open_inside(folder, entry.path));
  if (fd.get() < 0) return false;
  struct stat st;
  // Comparing sizes first spares reading a file that has plainly changed. The digest counts the
  // bytes again, as the file can change between this call and the reading.
  if (::fstat(fd.get(), &st) != 0 || static_cast<uint64_t>(st.st_size) != entry.size) return false;
  std::string sha;
  uint64_t size = 0;
  return digest(fd.get(), &sha, &size) && size == entry.size && sha == entry.sha256;
}

}  // namespace umbra
