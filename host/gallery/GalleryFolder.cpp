#include "gallery/GalleryFolder.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <system_error>
#include <utility>

#include <sys/stat.h>

#include "base/HostError.h"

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

// The names a previous gallery listed, each a plain entry name.
std::set<std::string> previous_entries(const fs::path& folder) {
  std::set<std::string> names;
  std::ifstream in(folder / GalleryFolder::kMarker);
  std::string name;
  while (std::getline(in, name)) {
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) continue;
    names.insert(name);
  }
  return names;
}

std::vector<std::string> entry_names(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    names.push_back(it->path().filename().string());
  if (ec) throw failure("cannot read " + folder.string() + ": " + ec.message());
  return names;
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

void GalleryFolder::Commit() {
  // The list of what this gallery holds, for the next one written here.
  std::vector<std::string> entries = entry_names(fWork);
  entries.push_back(kMarker);
  std::sort(entries.begin(), entries.end());
  {
    std::ofstream marker(fWork / kMarker);
    for (const std::string& name : entries) marker << name << '\n';
    marker.close();
    if (!marker) throw failure("cannot write " + (fWork / kMarker).string());
  }

  std::error_code ec;
  if (!fs::exists(fTarget, ec)) {
    rename_or_throw(fWork, fTarget);
    fCommitted = true;
    return;
  }
  MoveInto();
  fCommitted = true;
  fs::remove_all(fWork, ec);
}

void GalleryFolder::MoveInto() {
  const fs::path old = make_temporary_beside(fTarget, "old");
  std::set<std::string> stale = previous_entries(fTarget);
  const std::vector<std::string> names = entry_names(fWork);
  for (const std::string& name : names) stale.insert(name);

  // Everything this gallery replaces or drops goes aside first, so that a
  // failure can put it all back.
  std::vector<std::string> setAside;
  std::vector<std::string> placed;
  std::error_code ec;
  try {
    for (const std::string& name : stale) {
      if (!fs::exists(fs::symlink_status(fTarget / name, ec))) continue;
      rename_or_throw(fTarget / name, old / name);
      setAside.push_back(name);
    }
    for (const std::string& name : names) {
      rename_or_throw(fWork / name, fTarget / name);
      placed.push_back(name);
    }
  } catch (const HostError&) {
    for (const std::string& name : placed) fs::rename(fTarget / name, fWork / name, ec);
    for (const std::string& name : setAside) fs::rename(old / name, fTarget / name, ec);
    fs::remove_all(old, ec);
    throw;
  }
  fs::remove_all(old, ec);
}

}  // namespace umbra
