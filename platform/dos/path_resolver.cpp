// DOS paths on the host: the entry a path names, the way back from a host directory
// to its DOS form, the drive boundary and the identity check.
#include "platform/dos/path_resolver.h"

#include <dirent.h>

#include <algorithm>
#include <cctype>
#include <utility>

#include "platform/dos/host_paths.h"

namespace corvina::platform {

std::string Located::path() const {
  if (root) return dir;
  return child_path(dir, host_name);
}

int PathResolver::stat_located(Located& loc, Access access) {
  const std::string path = loc.path();
  // The directory a search holds open serves when it is this one.
  const int held = loc.root || loc.table == nullptr ? -1 : tables_.held_for(*loc.table);
  auto stat_entry = [&](bool follow) {
    return gate_.call(loc.drive, access, [&] {
      if (held >= 0) return fs_.stat_at(held, loc.dir, loc.host_name, loc.st, follow);
      return follow ? fs_.stat(path, loc.st) : fs_.lstat(path, loc.st);
    });
  };
  const HostResult found = stat_entry(true);
  loc.stat_result = static_cast<int>(found.value < 0 ? found.value : 0);
  if (found.critical != 0) return found.critical;
  if (found.failed()) {
    // A dangling link: the link itself.
    const HostResult link = stat_entry(false);
    if (link.critical != 0) return link.critical;
  }
  return 0;
}

int PathResolver::locate_drive(std::string_view& path, int& drive, Access access) {
  drive = drives_.current();
  if (path.size() >= 2 && path[1] == ':') {
    const int letter = std::toupper(static_cast<unsigned char>(path[0]));
    if (letter < 'A' || letter > 'Z') return dos_invalid_drive;
    drive = letter - 'A';
    path.remove_prefix(2);
  }
  if (!drives_.mapped(drive)) return dos_invalid_drive;
  // A drive on a mount is checked at every call: its mount may have gone.
  if (drives_.checked_at_every_call(drive)) return drives_.check(drive, access);
  return 0;
}

PathParts split_path(std::string_view path) {
  PathParts parts;
  parts.absolute = !path.empty() && (path.front() == '\\' || path.front() == '/');
  for (std::size_t i = 0; i <= path.size();) {
    const std::size_t end = std::min(path.find_first_of("\\/", i), path.size());
    if (end > i) parts.dirs.push_back(path.substr(i, end - i));
    i = end + 1;
  }
  // A final "." or ".." (or nothing) makes the whole path a directory.
  parts.has_final = !parts.dirs.empty() && parts.dirs.back() != "." && parts.dirs.back() != "..";
  if (parts.has_final) {
    parts.final_name = parts.dirs.back();
    parts.dirs.pop_back();
  }
  return parts;
}

int PathResolver::start_missing(const PathWalk& walk) {
  // The first directory of the walk is missing: the drive's directory may have gone
  // (a critical condition), or the current directory was removed (it gives way to
  // its parent, and the walk starts again once).
  if (int error = drives_.check(walk.drive, walk.access)) return error;
  if (!walk.absolute && walk.pass == 0) {
    drives_.revalidate_current(walk.drive, walk.access);
    return walk_again;
  }
  return dos_path_not_found;
}

int PathResolver::walk_directories(PathWalk& walk, std::span<const std::string_view> dirs, Located& out) {
  for (std::string_view part : dirs) {
    if (part == ".") continue;
    if (part == "..") {
      // The root of a drive is its boundary: ".." there stays there.
      if (!out.host_dirs.empty()) {
        out.host_dirs.pop_back();
        out.dos_dirs.pop_back();
      }
      continue;
    }
    FcbName name;
    if (!parse_dos_name(part, name, false) || is_dot_name(name)) return dos_path_not_found;
    bool missing = false;
    std::shared_ptr<DirTable> table;
    if (int error = tables_.table_for(walk.drive, drives_.host_path(walk.drive, out.host_dirs), walk.access, false, table, &missing)) {
      return missing && !walk.reached ? start_missing(walk) : error;
    }
    walk.reached = true;
    const std::uint32_t found = table->find(name);
    if (found == DirTable::none) return dos_path_not_found;
    out.host_dirs.emplace_back(table->host(found));
    out.dos_dirs.push_back(dos_text(name));
  }
  return 0;
}

int PathResolver::locate_final(PathWalk& walk, const PathParts& parts, Located& out, bool wildcards) {
  if (!parts.has_final) {
    if (out.host_dirs.empty()) {
      out.root = true;
      out.dir = drives_.root(walk.drive);
      if (int error = drives_.check(walk.drive, walk.access)) return error;
      return stat_located(out, walk.access);
    }
    // The path ends in a directory: the last one is the entry.
    out.host_name = out.host_dirs.back();
    parse_dos_name(out.dos_dirs.back(), out.name, false);
    out.host_dirs.pop_back();
    out.dos_dirs.pop_back();
  }
  out.dir = drives_.host_path(walk.drive, out.host_dirs);
  if (parts.has_final && (!parse_dos_name(parts.final_name, out.name, wildcards) || is_dot_name(out.name))) {
    return bad_final_name;
  }
  // The holding directory's table: a search goes over all of it.
  bool missing = false;
  const bool search = wildcards && parts.has_final;
  if (int error = tables_.table_for(walk.drive, out.dir, walk.access, search, out.table, &missing)) {
    return missing && !walk.reached ? start_missing(walk) : error;
  }
  if (!parts.has_final) {
    out.entry = out.table->find_host(out.host_name);
    return stat_located(out, walk.access);
  }
  if (search) return 0;
  out.entry = out.table->find(out.name);
  if (out.entry == DirTable::none) return 0;
  out.host_name = std::string(out.table->host(out.entry));
  return stat_located(out, walk.access);
}

int PathResolver::locate(std::string_view path, Located& out, Access access, bool wildcards) {
  if (path.empty()) return dos_path_not_found;
  int drive = 0;
  if (int error = locate_drive(path, drive, access)) return error;
  const PathParts parts = split_path(path);
  for (int pass = 0;; ++pass) {
    out = Located{};
    out.drive = drive;
    if (!parts.absolute) {
      out.host_dirs = drives_.host_dirs(drive);
      out.dos_dirs = drives_.dos_dirs(drive);
    }
    PathWalk walk{drive, access, parts.absolute, pass};
    int result = walk_directories(walk, parts.dirs, out);
    if (result == 0) result = locate_final(walk, parts, out, wildcards);
    if (result != walk_again) return result;
  }
}

int PathResolver::same_table(Located& source, std::string_view source_path, const Located& target) {
  if (source.table == nullptr || target.table == nullptr || source.table == target.table ||
      source.table->dir() != target.table->dir()) {
    return 0;
  }
  return locate_entry(source_path, source, for_change, dos_file_not_found, true);
}

int PathResolver::locate_entry(std::string_view path, Located& out, Access access, int bad_name, bool existing) {
  const int error = locate(path, out, access);
  if (error == bad_final_name) return bad_name;
  if (error == 0 && existing && !out.exists()) return dos_file_not_found;
  return error;
}

bool PathResolver::express(const std::string& host_dir, int& drive, std::vector<std::string>& host_dirs,
                         std::vector<std::string>& dos_dirs, bool* whole) {
  std::string absolute = host_dir;
  if (absolute.front() != '/') {
    std::string process_dir;
    fs_.getcwd(process_dir);
    absolute = process_dir + "/" + absolute;
  }
  std::vector<std::string> candidates{lexically_normal(absolute)};
  std::string real;
  if (!gate_.call(drives_.current(), {}, [&] { return fs_.realpath(host_dir, real); }).failed()) candidates.push_back(real);
  for (const std::string& path : candidates) {
    const DriveBelow below = drive_below(path);
    if (below.drive < 0) continue;
    drive = below.drive;
    const bool complete = express_below(below, host_dirs, dos_dirs);
    if (whole != nullptr) *whole = complete;
    return true;
  }
  return false;
}

PathResolver::DriveBelow PathResolver::drive_below(const std::string& path) {
  DriveBelow best;
  for (int d = 0; d < DriveTable::letters; ++d) {
    if (!drives_.mapped(d)) continue;
    std::vector<std::string> roots{drives_.root(d)};
    const std::string& canonical = drives_.real_root(d);
    if (!canonical.empty() && canonical != drives_.root(d)) roots.push_back(canonical);
    for (const std::string& root : roots) {
      std::string_view rest;
      if (path_below(path, root, rest) && (best.drive < 0 || root.size() > best.root.size())) {
        best.drive = d;
        best.root = root;
        best.rest = rest;
      }
    }
  }
  return best;
}

bool PathResolver::express_below(const DriveBelow& below, std::vector<std::string>& host_dirs,
                               std::vector<std::string>& dos_dirs) {
  // Walk down as far as the path can be written in DOS form.
  host_dirs.clear();
  dos_dirs.clear();
  std::string dir = below.root;
  std::size_t length = 0;
  const std::string_view rest = below.rest;
  for (std::size_t i = 0; i < rest.size();) {
    const std::size_t end = std::min(rest.find('/', i), rest.size());
    const std::string_view host_name = rest.substr(i, end - i);
    i = end + 1;
    std::shared_ptr<DirTable> table;
    if (tables_.table_for(below.drive, dir, {}, false, table) != 0) return false;
    const std::uint32_t found = table->find_host(host_name);
    if (found == DirTable::none) return false;
    const std::string name = dos_text(table->name(found));
    length += (dos_dirs.empty() ? 0 : 1) + name.size();
    if (length > DriveTable::max_directory_length) return false;
    host_dirs.emplace_back(host_name);
    dos_dirs.push_back(name);
    dir = child_path(dir, host_name);
  }
  return true;
}

// --- the drive boundary ------------------------------------------------------------

bool PathResolver::inside_drives(int drive, const std::string& host_path, Access access) {
  std::string real;
  if (gate_.call(drive, access, [&] { return fs_.realpath(host_path, real); }).failed()) return false;
  return drives_.holds_real_path(real);
}

bool PathResolver::directory_inside(const Located& loc, Access access) {
  if (loc.root) return true;
  if (loc.table != nullptr && loc.table->inside >= 0) return loc.table->inside == 1;
  const bool inside = inside_drives(loc.drive, loc.dir, access);
  if (loc.table != nullptr) loc.table->inside = inside ? 1 : 0;
  return inside;
}

bool PathResolver::entry_inside(const Located& loc, Access access) {
  if (!directory_inside(loc, access)) return false;
  if (loc.root) return true;
  std::uint8_t type = DT_UNKNOWN;
  if (loc.table != nullptr && loc.entry != DirTable::none) type = loc.table->type(loc.entry);
  if (type != DT_LNK && type != DT_UNKNOWN) return true;
  if (type == DT_UNKNOWN) {
    struct stat own;
    const std::string path = loc.path();
    if (!gate_.call(loc.drive, access, [&] { return fs_.lstat(path, own); }).failed() && !S_ISLNK(own.st_mode)) return true;
  }
  // A link may lead anywhere: what it names must lie in a drive.
  return inside_drives(loc.drive, loc.path(), access);
}

// --- the identity check --------------------------------------------------------------

bool PathResolver::same_as_listed(const Located& loc) const {
  if (loc.table == nullptr || loc.entry == DirTable::none) return true;
  const DirTable::Entry& entry = std::as_const(*loc.table).entry(loc.entry);
  // A name no search has reported was never shown: there is nothing to compare.
  if (!entry.reported) return true;
  if (entry.dev != loc.st.st_dev || entry.ino != loc.st.st_ino) return false;
  // A directory's size and times follow what is in it; only a file's tell a file
  // replaced under the same number.
  return S_ISDIR(loc.st.st_mode) || entry.facts == FileFacts::of(loc.st);
}

}  // namespace corvina::platform
