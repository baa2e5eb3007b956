// DOS paths on the host: the tables of the directories on the way, the entry a path
// names, the way back from a host directory to its DOS form, and the drive boundary.
#include <dirent.h>

#include <algorithm>
#include <cctype>

#include "platform/dos/dos.h"
#include "platform/dos/dos_state.h"
#include "platform/dos/host_paths.h"

namespace corvina::platform {

namespace {

// No change can be missed by a table whose directory had not changed for a while
// before the table was read: a later change gets later change times.
bool settled(const DirTable& table) {
  const std::int64_t before = table.synced_ns - settle_ns;
  return ns_of(table.stamp.ctime) < before && ns_of(table.stamp.mtime) < before;
}

bool same_directory(const DirTable& table, const DirStamp& stamp) {
  return table.stamp.dev == stamp.dev && table.stamp.ino == stamp.ino;
}

// Whether the table read before of a directory that now has `stamp` is still what is
// there. A watched directory reports every change to its entries: its table holds
// while the path names the same directory. One without a watch is trusted while its
// change times are the same, and read again for a search over all of it (`whole`)
// while they are recent.
bool still_holds(const DirTable& older, const DirStamp& stamp, bool whole) {
  if (older.stale) return false;
  // A search over all of a directory whose file system may change without telling
  // (a network or FUSE mount, FAT) reads it again: F10 shows what is there now.
  if (whole && !older.kind.watches_trusted) return false;
  if (older.watch >= 0) return same_directory(older, stamp);
  return older.stamp == stamp && (!whole || settled(older));
}

void recall_reported(DirTable& table, const NameMemo& memo);
void carry_over(DirTable& table, const DirTable& older);

}  // namespace

// --- tables ----------------------------------------------------------------------

int Dos::State::table_for(int drive, const std::string& dir, Access access, bool whole,
                          std::shared_ptr<DirTable>& out, bool* missing) {
  if (missing != nullptr) *missing = false;
  take_host_changes();
  const std::int64_t started = wall_clock_ns();
  struct stat st;
  // The directory's own stat comes before its names: a change in between shows as a
  // newer stamp the next time.
  const HostResult found = host(drive, access, [&] { return fs.stat(dir, st); });
  if (found.failed() || !S_ISDIR(st.st_mode)) {
    if (found.critical != 0) return found.critical;
    const bool gone = !found.failed() || found.value == -ENOENT || found.value == -ENOTDIR;
    if (missing != nullptr) *missing = gone;
    return gone ? dos_path_not_found : ordinary_code(static_cast<int>(-found.value), false);
  }
  const DirStamp stamp = DirStamp::of(st);
  std::shared_ptr<DirTable> older = cache.find(dir);
  const bool same_place = older != nullptr && same_directory(*older, stamp);
  if (older != nullptr && still_holds(*older, stamp, whole)) {
    out = std::move(older);
    return 0;
  }

  // The watch comes before the names, so that no change in between goes unreported.
  // The same directory keeps its watch; a watch the host already has for the
  // directory (under another path) serves this path too.
  const FsKind kind = same_place ? older->kind : kind_of_directory(dir);
  const bool keeps_watch = same_place && older->watch >= 0;
  // A watch sees only the changes made on this machine where the file system is not
  // a local one: its table goes by the change times and is read again for a search.
  int watch_id = keeps_watch ? older->watch : kind.watches_trusted ? fs.watch_directory(dir) : -1;
  const bool new_watch = !keeps_watch && watch_id >= 0 && watched.find(watch_id) == watched.end();

  // The names back to back, each one's end and type beside: no allocation a name.
  std::string names;
  std::vector<std::size_t> ends;
  std::vector<std::uint8_t> types;
  const HostResult listed = host(drive, access, [&] {
    names.clear();
    ends.clear();
    types.clear();
    return fs.list_directory(dir, [&](const HostDirEntry& entry) {
      names.append(entry.name);
      ends.push_back(names.size());
      types.push_back(entry.type);
      return true;
    });
  });
  if (listed.failed()) {
    if (new_watch) fs.unwatch_directory(watch_id);
    return listed.error(false);
  }
  if (keeps_watch) older->watch = -1;  // the new table takes it over
  std::vector<std::string_view> hosts(ends.size());
  for (std::size_t i = 0, begin = 0; i < ends.size(); begin = ends[i++]) {
    hosts[i] = std::string_view(names).substr(begin, ends[i] - begin);
  }
  out = read_table(dir, stamp, started, std::move(older), hosts, types);
  out->kind = kind;
  if (watch_id >= 0) watch(*out, watch_id);
  cache.insert(out);
  return 0;
}

FsKind Dos::State::kind_of_directory(const std::string& dir) {
  unsigned long type = 0;
  // A host that cannot tell is taken for a local disk.
  if (fs.fs_type(dir, type) != 0) return FsKind{};
  FsKind kind = fs_kind_of(type);
  if (type == fuse_magic) {
    // ntfs-3g answers for the Windows attributes of every entry, its folders too.
    std::string value;
    if (fs.getxattr(dir, ntfs_3g_attrib_xattr, value) == 4) kind.store = AttrStore::ntfs_3g;
  }
  return kind;
}

void Dos::State::watch(DirTable& table, int watch_id) {
  table.watch = watch_id;
  std::vector<std::string>& dirs = watched[watch_id];
  if (std::find(dirs.begin(), dirs.end(), table.dir()) == dirs.end()) dirs.push_back(table.dir());
}

void Dos::State::stop_watching(DirTable& table) {
  if (table.watch < 0) return;
  const auto found = watched.find(table.watch);
  if (found != watched.end()) {
    std::erase(found->second, table.dir());
    // One watch serves every path of the same directory.
    if (found->second.empty()) {
      fs.unwatch_directory(table.watch);
      watched.erase(found);
    }
  }
  table.watch = -1;
}

void Dos::State::take_host_changes() {
  if (watched.empty()) return;
  std::vector<HostChange> changes;
  bool lost = false;
  fs.take_changes(changes, lost);
  // `made_it`, when given, is the path whose table the layer updated itself.
  auto mark_stale = [&](int watch_id, const std::string* made_it = nullptr) {
    const auto found = watched.find(watch_id);
    if (found == watched.end()) return;
    for (const std::string& dir : found->second) {
      if (made_it != nullptr && dir == *made_it) continue;
      if (DirTable* table = cache.peek(dir); table != nullptr && table->watch == watch_id) table->stale = true;
    }
  };
  if (lost) {
    for (const auto& [watch_id, dirs] : watched) mark_stale(watch_id);
    return;
  }
  for (const HostChange& change : changes) {
    const auto own = std::find_if(expected.begin(), expected.end(), [&](const OwnChange& e) {
      return e.watch == change.watch && e.name == change.name;
    });
    if (own == expected.end()) {
      mark_stale(change.watch);
      continue;
    }
    // The table the layer updated knows of it; another path to the same directory
    // does not.
    mark_stale(change.watch, &own->dir);
    expected.erase(own);
  }
}

void Dos::State::expect_own_change(const DirTable& table, std::string_view host_name) {
  if (table.watch >= 0) expected.push_back(OwnChange{table.watch, std::string(host_name), table.dir()});
}

std::shared_ptr<DirTable> Dos::State::read_table(const std::string& dir, const DirStamp& stamp, std::int64_t started,
                                                 std::shared_ptr<DirTable> older,
                                                 std::span<const std::string_view> views,
                                                 std::span<const std::uint8_t> types) {
  // Names shown before stay with their entries, whatever arrived since.
  std::vector<KeptName> kept(views.size());
  NameMemo memo;
  if (older != nullptr) {
    for (std::size_t i = 0; i < views.size(); ++i) {
      const std::uint32_t j = older->find_host(views[i]);
      if (j != DirTable::none) kept[i] = KeptName{true, older->name(j)};
    }
  } else {
    memo = cache.take_memo(dir);
    if (!memo.empty()) {
      for (std::size_t i = 0; i < views.size(); ++i) kept[i] = memo.recall(views[i]);
    }
  }
  auto table = std::make_shared<DirTable>(dir, views, types, kept);
  table->serial = next_table_serial++;
  table->stamp = stamp;
  table->synced_ns = started;
  if (!memo.reported.empty()) recall_reported(*table, memo);
  if (older != nullptr) carry_over(*table, *older);
  return table;
}

namespace {

// A table read afresh, without an older one: the names it shows report the files
// the memo of the directory recorded under them.
void recall_reported(DirTable& table, const NameMemo& memo) {
  for (std::uint32_t i = 0; i < table.size(); ++i) {
    if (const NameMemo::Reported* shown = memo.reported_as(table.name(i))) {
      DirTable::Entry& entry = table.entry(i);
      entry.reported = true;
      entry.dev = shown->dev;
      entry.ino = shown->ino;
      entry.facts = shown->facts;
    }
  }
}

// A table read again: what its names reported and the attribute memos carry over
// from the older table.
void carry_over(DirTable& table, const DirTable& older) {
  if (same_directory(older, table.stamp)) table.inside = older.inside;
  for (std::uint32_t i = 0; i < table.size(); ++i) {
    DirTable::Entry& entry = table.entry(i);
    // What a name showed stays what it is checked against, also when the name has
    // passed to another host entry since.
    const std::uint32_t by_name = older.find(table.name(i));
    if (by_name != DirTable::none && older.entry(by_name).reported) {
      const DirTable::Entry& shown = older.entry(by_name);
      entry.reported = true;
      entry.dev = shown.dev;
      entry.ino = shown.ino;
      entry.facts = shown.facts;
    }
    // The attribute memo belongs to the host entry, while it keeps its name.
    const std::uint32_t same = older.find_host(table.host(i));
    if (same != DirTable::none && same == by_name) {
      const DirTable::Entry& before = older.entry(same);
      entry.attr_present = before.attr_present;
      entry.attr_bits = before.attr_bits;
      entry.attr_ctime_ns = before.attr_ctime_ns;
    }
  }
}

}  // namespace

void Dos::State::table_changed(int drive, DirTable& table) {
  // The host has reported the layer's own change by now: it made its report while
  // the change was made.
  take_host_changes();
  expected.clear();
  if (table.watch >= 0) return;  // its watch, not its change times, tells of changes
  struct stat st;
  const HostResult found = host(drive, {true, true}, [&] { return fs.stat(table.dir(), st); });
  if (found.failed()) {
    cache.erase(table.dir());
    return;
  }
  table.stamp = DirStamp::of(st);
  table.synced_ns = wall_clock_ns();
}

// --- paths -------------------------------------------------------------------------

int Dos::State::stat_located(Located& loc, Access access) {
  const std::string path = loc.path();
  // The directory a search holds open serves when it is this one.
  const bool open_here = !loc.root && loc.table != nullptr && entry_dir_fd >= 0 && entry_dir_serial == loc.table->serial;
  auto stat_entry = [&](bool follow) {
    return host(loc.drive, access, [&] {
      if (open_here) return fs.stat_at(entry_dir_fd, loc.dir, loc.host_name, loc.st, follow);
      return follow ? fs.stat(path, loc.st) : fs.lstat(path, loc.st);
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

int Dos::State::locate_drive(std::string_view& path, int& drive, Access access) {
  drive = current;
  if (path.size() >= 2 && path[1] == ':') {
    const int letter = std::toupper(static_cast<unsigned char>(path[0]));
    if (letter < 'A' || letter > 'Z') return dos_invalid_drive;
    drive = letter - 'A';
    path.remove_prefix(2);
  }
  if (!drives[drive].mapped) return dos_invalid_drive;
  // A drive on a mount is checked at every call: its mount may have gone.
  if (!drives[drive].probed || drives[drive].mount_point) return check_drive(drive, access);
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

int Dos::State::start_missing(const PathWalk& walk) {
  // The first directory of the walk is missing: the drive's directory may have gone
  // (a critical condition), or the current directory was removed (it gives way to
  // its parent, and the walk starts again once).
  if (int error = check_drive(walk.drive, walk.access)) return error;
  if (!walk.absolute && walk.pass == 0) {
    revalidate_current(walk.drive, walk.access);
    return walk_again;
  }
  return dos_path_not_found;
}

int Dos::State::walk_directories(PathWalk& walk, std::span<const std::string_view> dirs, Located& out) {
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
    if (int error = table_for(walk.drive, host_path(walk.drive, out.host_dirs), walk.access, false, table, &missing)) {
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

int Dos::State::locate_final(PathWalk& walk, const PathParts& parts, Located& out, bool wildcards) {
  if (!parts.has_final) {
    if (out.host_dirs.empty()) {
      out.root = true;
      out.dir = drives[walk.drive].root;
      if (int error = check_drive(walk.drive, walk.access)) return error;
      return stat_located(out, walk.access);
    }
    // The path ends in a directory: the last one is the entry.
    out.host_name = out.host_dirs.back();
    parse_dos_name(out.dos_dirs.back(), out.name, false);
    out.host_dirs.pop_back();
    out.dos_dirs.pop_back();
  }
  out.dir = host_path(walk.drive, out.host_dirs);
  if (parts.has_final && (!parse_dos_name(parts.final_name, out.name, wildcards) || is_dot_name(out.name))) {
    return bad_final_name;
  }
  // The holding directory's table: a search goes over all of it.
  bool missing = false;
  const bool search = wildcards && parts.has_final;
  if (int error = table_for(walk.drive, out.dir, walk.access, search, out.table, &missing)) {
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

int Dos::State::locate(std::string_view path, Located& out, Access access, bool wildcards) {
  if (path.empty()) return dos_path_not_found;
  int drive = 0;
  if (int error = locate_drive(path, drive, access)) return error;
  const PathParts parts = split_path(path);
  for (int pass = 0;; ++pass) {
    out = Located{};
    out.drive = drive;
    if (!parts.absolute) {
      out.host_dirs = drives[drive].host_dirs;
      out.dos_dirs = drives[drive].dos_dirs;
    }
    PathWalk walk{drive, access, parts.absolute, pass};
    int result = walk_directories(walk, parts.dirs, out);
    if (result == 0) result = locate_final(walk, parts, out, wildcards);
    if (result != walk_again) return result;
  }
}

int Dos::State::same_table(Located& source, std::string_view source_path, const Located& target) {
  if (source.table == nullptr || target.table == nullptr || source.table == target.table ||
      source.table->dir() != target.table->dir()) {
    return 0;
  }
  return locate_entry(source_path, source, for_change, dos_file_not_found, true);
}

int Dos::State::locate_entry(std::string_view path, Located& out, Access access, int bad_name, bool existing) {
  const int error = locate(path, out, access);
  if (error == bad_final_name) return bad_name;
  if (error == 0 && existing && !out.exists()) return dos_file_not_found;
  return error;
}

bool Dos::State::express(const std::string& host_dir, int& drive, std::vector<std::string>& host_dirs,
                         std::vector<std::string>& dos_dirs, bool* whole) {
  std::string absolute = host_dir;
  if (absolute.front() != '/') {
    std::string process_dir;
    fs.getcwd(process_dir);
    absolute = process_dir + "/" + absolute;
  }
  std::vector<std::string> candidates{lexically_normal(absolute)};
  std::string real;
  if (!host(current, {}, [&] { return fs.realpath(host_dir, real); }).failed()) candidates.push_back(real);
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

Dos::State::DriveBelow Dos::State::drive_below(const std::string& path) {
  DriveBelow best;
  for (int d = 0; d < drive_letters; ++d) {
    if (!drives[d].mapped) continue;
    std::vector<std::string> roots{drives[d].root};
    const std::string& canonical = real_root(drives[d]);
    if (!canonical.empty() && canonical != drives[d].root) roots.push_back(canonical);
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

bool Dos::State::express_below(const DriveBelow& below, std::vector<std::string>& host_dirs,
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
    if (table_for(below.drive, dir, {}, false, table) != 0) return false;
    const std::uint32_t found = table->find_host(host_name);
    if (found == DirTable::none) return false;
    const std::string name = dos_text(table->name(found));
    length += (dos_dirs.empty() ? 0 : 1) + name.size();
    if (length > max_directory_length) return false;
    host_dirs.emplace_back(host_name);
    dos_dirs.push_back(name);
    dir = child_path(dir, host_name);
  }
  return true;
}

// --- the drive boundary ------------------------------------------------------------

bool Dos::State::inside_drives(int drive, const std::string& host_path, Access access) {
  std::string real;
  if (host(drive, access, [&] { return fs.realpath(host_path, real); }).failed()) return false;
  for (DriveState& d : drives) {
    std::string_view rest;
    if (d.mapped && !real_root(d).empty() && path_below(real, d.real_root, rest)) return true;
  }
  return false;
}

const std::string& Dos::State::real_root(DriveState& d) {
  // A root not there now has none yet: nothing can lie in it.
  if (d.real_root.empty() && fs.realpath(d.root, d.real_root) != 0) d.real_root.clear();
  return d.real_root;
}

bool Dos::State::directory_inside(const Located& loc, Access access) {
  if (loc.root) return true;
  if (loc.table != nullptr && loc.table->inside >= 0) return loc.table->inside == 1;
  const bool inside = inside_drives(loc.drive, loc.dir, access);
  if (loc.table != nullptr) loc.table->inside = inside ? 1 : 0;
  return inside;
}

bool Dos::State::entry_inside(const Located& loc, Access access) {
  if (!directory_inside(loc, access)) return false;
  if (loc.root) return true;
  std::uint8_t type = DT_UNKNOWN;
  if (loc.table != nullptr && loc.entry != DirTable::none) type = loc.table->entry(loc.entry).type;
  if (type != DT_LNK && type != DT_UNKNOWN) return true;
  if (type == DT_UNKNOWN) {
    struct stat own;
    const std::string path = loc.path();
    if (!host(loc.drive, access, [&] { return fs.lstat(path, own); }).failed() && !S_ISLNK(own.st_mode)) return true;
  }
  // A link may lead anywhere: what it names must lie in a drive.
  return inside_drives(loc.drive, loc.path(), access);
}

// --- the identity check --------------------------------------------------------------

bool Dos::State::same_as_listed(const Located& loc) const {
  if (loc.table == nullptr || loc.entry == DirTable::none) return true;
  const DirTable::Entry& entry = loc.table->entry(loc.entry);
  // A name no search has reported was never shown: there is nothing to compare.
  if (!entry.reported) return true;
  if (entry.dev != loc.st.st_dev || entry.ino != loc.st.st_ino) return false;
  // A directory's size and times follow what is in it; only a file's tell a file
  // replaced under the same number.
  return S_ISDIR(loc.st.st_mode) || entry.facts == FileFacts::of(loc.st);
}

void Dos::State::own_change_made(DirTable& table, std::uint32_t index, const std::string& path) {
  if (index == DirTable::none || index >= table.size()) return;
  DirTable::Entry& entry = table.entry(index);
  if (!entry.reported) return;
  struct stat st;
  // The layer's own change leaves the name reporting the file it changed: its new
  // size and times are still the file the listing showed.
  if (fs.stat(path, st) == 0 && st.st_dev == entry.dev && st.st_ino == entry.ino) entry.facts = FileFacts::of(st);
}

}  // namespace corvina::platform
