#include "gallery/GalleryFolder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>
#include <system_error>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

#include "base/HostError.h"
#include "gallery/GalleryManifest.h"

namespace fs = std::filesystem;

namespace umbra {

namespace {

// The absolute, normal form of the target, without a trailing separator.
fs::path clean_target(const fs::path& target) {
  std::error_code ec;
  fs::path p = fs::weakly_canonical(fs::absolute(target, ec), ec);
  if (ec) p = fs::absolute(target).lexically_normal();
  if (!p.has_filename()) p = p.parent_path();
  if (!p.has_filename() || p.filename() == "." || p.filename() == "..")
    throw usage_error("cannot make a gallery folder at \"" + target.string() + "\"");
  return p;
}

// A new, empty folder beside `target` with a name that starts with a dot.
fs::path make_temporary_beside(const fs::path& target, const char* what) {
  std::string pattern = (target.parent_path() / ("." + target.filename().string() + "." + what + "-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr)
    throw failure("cannot make a folder beside " + target.string() + ": " + std::strerror(errno));
  // mkdtemp keeps the folder to its owner; the gallery is for serving, so
  // it gets the permissions of any new folder.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  std::error_code ec;
  fs::permissions(pattern, static_cast<fs::perms>(0777 & ~mask), ec);
  return pattern;
}

// What is at `path`, not following a link; false when nothing is.
bool exists_here(const fs::path& path, fs::file_status* status) {
  std::error_code ec;
  *status = fs::symlink_status(path, ec);
  return !ec && fs::exists(*status);
}

void rename_or_throw(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::rename(from, to, ec);
  if (ec) throw failure("cannot move " + from.string() + " to " + to.string() + ": " + ec.message());
}

}  // namespace

GalleryFolder::GalleryFolder(const fs::path& target, bool force) : fTarget(clean_target(target)) {
  std::error_code ec;
  const fs::file_status status = fs::status(fTarget, ec);
  if (fs::exists(status)) {
    if (!fs::is_directory(status)) throw failure(fTarget.string() + " exists and is no folder");
    const bool empty = fs::is_empty(fTarget, ec);
    if (ec) throw failure("cannot read " + fTarget.string() + ": " + ec.message());
    if (!empty && !force)
      throw usage_error(fTarget.string() + " exists and is not empty; give --force to write the gallery into it");
  } else {
    fs::create_directories(fTarget.parent_path(), ec);
    if (ec) throw failure("cannot make " + fTarget.parent_path().string() + ": " + ec.message());
  }
  fWork = make_temporary_beside(fTarget, "new");
}

GalleryFolder::~GalleryFolder() {
  if (fCommitted) return;
  std::error_code ec;
  fs::remove_all(fWork, ec);
}

void GalleryFolder::Commit(const std::vector<std::string>& modules) {
  // The list of what this gallery holds, for the next one written here.
  const GalleryManifest made = GalleryManifest::Of(fWork, modules);
  made.Write(fWork / kMarker);

  std::error_code ec;
  if (!fs::exists(fs::symlink_status(fTarget, ec))) {
    rename_or_throw(fWork, fTarget);
    fCommitted = true;
    return;
  }
  MoveInto(made, modules);
  fCommitted = true;
  fs::remove_all(fWork, ec);
}

void GalleryFolder::MoveInto(const GalleryManifest& made, const std::vector<std::string>& modules) {
  // The files of the gallery before, as far as they are still what it
  // wrote; nothing else here is ours to replace or remove.
  std::set<std::string> ours;
  const GalleryManifest before = GalleryManifest::Read(fTarget / kMarker, modules);
  for (const ManifestEntry& entry : before.entries()) {
    if (GalleryManifest::Holds(fTarget, entry)) ours.insert(entry.path);
  }
  std::set<std::string> placing;
  for (const ManifestEntry& entry : made.entries()) placing.insert(entry.path);

  // Anything of someone else's in the way stops the gallery before it has
  // changed a thing.
  auto in_the_way = [&](const std::string& path) {
    throw failure((fTarget / path).string() +
                  " was not written by a gallery, and the gallery would replace it; move it away first");
  };
  fs::file_status status;
  for (const std::string& path : placing) {
    for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
      const std::string folder = path.substr(0, slash);
      if (exists_here(fTarget / folder, &status) && !fs::is_directory(status)) in_the_way(folder);
    }
    if (exists_here(fTarget / path, &status) && ours.count(path) == 0) in_the_way(path);
  }
  const bool markerThere = exists_here(fTarget / kMarker, &status);
  if (markerThere && !fs::is_regular_file(status)) in_the_way(kMarker);

  // Everything this gallery replaces or drops goes aside first, so that a
  // failure can put it all back.
  const fs::path old = make_temporary_beside(fTarget, "old");
  std::vector<std::pair<fs::path, fs::path>> moved;  // from, to; undone backwards
  std::vector<fs::path> madeFolders;
  std::error_code ec;
  try {
    auto move = [&](const fs::path& from, const fs::path& to) {
      rename_or_throw(from, to);
      moved.emplace_back(from, to);
    };
    size_t aside = 0;
    for (const std::string& path : ours) move(fTarget / path, old / std::to_string(aside++));
    if (markerThere) move(fTarget / kMarker, old / std::to_string(aside++));
    for (const std::string& path : placing) {
      const fs::path folder = (fTarget / path).parent_path();
      if (!fs::exists(fs::symlink_status(folder, ec))) {
        fs::create_directory(folder, ec);
        if (ec) throw failure("cannot make " + folder.string() + ": " + ec.message());
        madeFolders.push_back(folder);
      }
      move(fWork / path, fTarget / path);
    }
    move(fWork / kMarker, fTarget / kMarker);
  } catch (const HostError&) {
    for (auto it = moved.rbegin(); it != moved.rend(); ++it) fs::rename(it->second, it->first, ec);
    for (auto it = madeFolders.rbegin(); it != madeFolders.rend(); ++it) fs::remove(*it, ec);
    fs::remove_all(old, ec);
    throw;
  }
  // Only the earlier gallery's own files are in there.
  fs::remove_all(old, ec);
  // A folder that held files of the earlier gallery only goes with them.
  for (const std::string& path : ours) {
    if (placing.count(path) != 0) continue;
    for (fs::path folder = fs::path(path).parent_path(); !folder.empty(); folder = folder.parent_path())
      if (::rmdir((fTarget / folder).c_str()) != 0) break;
  }
}

}  // namespace umbra
