// The tables of the host directories: read, kept in step with the host through its
// watches and change times, and updated by the layer's own changes.
#include "platform/dos/dir_tables.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <utility>

#include "platform/dos/fs_kinds.h"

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


DirTables::DirTables(const HostGate& gate) : gate_(gate), fs_(gate.fs()) {
  cache_.on_leave = [this](DirTable& table) { stop_watching(table); };
}

DirTables::~DirTables() { clear(); }

void DirTables::clear() {
  close_held();
  cache_.clear();
}

int DirTables::table_for(int drive, const std::string& dir, Access access, bool whole,
                          std::shared_ptr<DirTable>& out, bool* missing) {
  if (missing != nullptr) *missing = false;
  take_host_changes();
  const std::int64_t started = wall_clock_ns();
  struct stat st;
  // The directory's own stat comes before its names: a change in between shows as a
  // newer stamp the next time.
  const HostResult found = gate_.call(drive, access, [&] { return fs_.stat(dir, st); });
  if (found.failed() || !S_ISDIR(st.st_mode)) {
    if (found.critical != 0) return found.critical;
    const bool gone = !found.failed() || found.value == -ENOENT || found.value == -ENOTDIR;
    if (missing != nullptr) *missing = gone;
    return gone ? dos_path_not_found : ordinary_code(static_cast<int>(-found.value), false);
  }
  const DirStamp stamp = DirStamp::of(st);
  std::shared_ptr<DirTable> older = cache_.find(dir);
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
  int watch_id = keeps_watch ? older->watch : kind.watches_trusted ? fs_.watch_directory(dir) : -1;
  const bool new_watch = !keeps_watch && watch_id >= 0 && watched_.find(watch_id) == watched_.end();

  // The names back to back, each one's end and type beside: no allocation a name.
  std::string names;
  std::vector<std::uint32_t> ends;
  std::vector<std::uint8_t> types;
  const HostResult listed = gate_.call(drive, access, [&] {
    names.clear();
    ends.clear();
    types.clear();
    return fs_.list_directory(dir, [&](const HostDirEntry& entry) {
      names.append(entry.name);
      ends.push_back(static_cast<std::uint32_t>(names.size()));
      types.push_back(entry.type);
      return true;
    });
  });
  if (listed.failed()) {
    if (new_watch) fs_.unwatch_directory(watch_id);
    return listed.error(false);
  }
  if (keeps_watch) older->watch = -1;  // the new table takes it over
  out = read_table(dir, stamp, started, std::move(older), std::move(names), std::move(ends), types);
  out->kind = kind;
  if (watch_id >= 0) watch(*out, watch_id);
  cache_.insert(out);
  return 0;
}

FsKind DirTables::kind_of_directory(const std::string& dir) {
  unsigned long type = 0;
  // A host that cannot tell is taken for a local disk.
  if (fs_.fs_type(dir, type) != 0) return FsKind{};
  FsKind kind = fs_kind_of(type);
  if (type == fuse_magic) {
    // ntfs-3g answers for the Windows attributes of every entry, its folders too.
    std::string value;
    if (fs_.getxattr(dir, ntfs_3g_attrib_xattr, value) == 4) kind.store = AttrStore::ntfs_3g;
  }
  return kind;
}

void DirTables::watch(DirTable& table, int watch_id) {
  table.watch = watch_id;
  std::vector<std::string>& dirs = watched_[watch_id];
  if (std::find(dirs.begin(), dirs.end(), table.dir()) == dirs.end()) dirs.push_back(table.dir());
}

void DirTables::stop_watching(DirTable& table) {
  if (table.watch < 0) return;
  const auto found = watched_.find(table.watch);
  if (found != watched_.end()) {
    std::erase(found->second, table.dir());
    // One watch serves every path of the same directory.
    if (found->second.empty()) {
      fs_.unwatch_directory(table.watch);
      watched_.erase(found);
    }
  }
  table.watch = -1;
}

void DirTables::take_host_changes() {
  if (watched_.empty()) return;
  std::vector<HostChange> changes;
  bool lost = false;
  fs_.take_changes(changes, lost);
  // `made_it`, when given, is the path whose table the layer updated itself.
  auto mark_stale = [&](int watch_id, const std::string* made_it = nullptr) {
    const auto found = watched_.find(watch_id);
    if (found == watched_.end()) return;
    for (const std::string& dir : found->second) {
      if (made_it != nullptr && dir == *made_it) continue;
      if (DirTable* table = cache_.peek(dir); table != nullptr && table->watch == watch_id) table->stale = true;
    }
  };
  if (lost) {
    for (const auto& [watch_id, dirs] : watched_) mark_stale(watch_id);
    return;
  }
  for (const HostChange& change : changes) {
    const auto own = std::find_if(expected_.begin(), expected_.end(), [&](const OwnChange& e) {
      return e.watch == change.watch && e.name == change.name;
    });
    if (own == expected_.end()) {
      mark_stale(change.watch);
      continue;
    }
    // The table the layer updated knows of it; another path to the same directory
    // does not.
    mark_stale(change.watch, &own->dir);
    expected_.erase(own);
  }
}

void DirTables::expect_own_change(const DirTable& table, std::string_view host_name) {
  if (table.watch >= 0) expected_.push_back(OwnChange{table.watch, std::string(host_name), table.dir()});
}

std::shared_ptr<DirTable> DirTables::read_table(const std::string& dir, const DirStamp& stamp, std::int64_t started,
                                                 std::shared_ptr<DirTable> older, std::string names,
                                                 std::vector<std::uint32_t> ends, std::span<const std::uint8_t> types) {
  auto host = [&](std::size_t i) {
    const std::uint32_t begin = i == 0 ? 0 : ends[i - 1];
    return std::string_view(names).substr(begin, ends[i] - begin);
  };
  // Names shown before stay with their entries, whatever arrived since. A directory
  // read for the first time keeps none, and needs no room for them.
  std::vector<KeptName> kept;
  NameMemo memo;
  if (older != nullptr) {
    kept.resize(ends.size());
    for (std::size_t i = 0; i < ends.size(); ++i) {
      const std::uint32_t j = older->find_host(host(i));
      if (j != DirTable::none) kept[i] = KeptName{true, older->name(j)};
    }
  } else {
    memo = cache_.take_memo(dir);
    if (!memo.empty()) {
      kept.resize(ends.size());
      for (std::size_t i = 0; i < ends.size(); ++i) kept[i] = memo.recall(host(i));
    }
  }
  auto table = std::make_shared<DirTable>(dir, std::move(names), std::move(ends), types, kept);
  std::vector<KeptName>().swap(kept);
  table->serial = next_serial_++;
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
    // What a name showed stays what it is checked against, also when the name has
    // passed to another host entry since.
    const std::uint32_t by_name = older.find(table.name(i));
    const bool shown = by_name != DirTable::none && older.entry(by_name).reported;
    // The attribute memo belongs to the host entry, while it keeps its name.
    const bool memo = by_name != DirTable::none && older.host(by_name) == table.host(i) &&
                      older.entry(by_name).attr_ctime_ns != -1;
    // Only an entry with something to carry takes a record of its own.
    if (!shown && !memo) continue;
    DirTable::Entry& entry = table.entry(i);
    if (shown) {
      const DirTable::Entry& before = older.entry(by_name);
      entry.reported = true;
      entry.dev = before.dev;
      entry.ino = before.ino;
      entry.facts = before.facts;
    }
    if (memo) {
      const DirTable::Entry& before = older.entry(by_name);
      entry.attr_present = before.attr_present;
      entry.attr_bits = before.attr_bits;
      entry.attr_ctime_ns = before.attr_ctime_ns;
    }
  }
}

}  // namespace

void DirTables::table_changed(int drive, DirTable& table) {
  // The host has reported the layer's own change by now: it made its report while
  // the change was made.
  take_host_changes();
  expected_.clear();
  if (table.watch >= 0) return;  // its watch, not its change times, tells of changes
  struct stat st;
  const HostResult found = gate_.call(drive, {true, true}, [&] { return fs_.stat(table.dir(), st); });
  if (found.failed()) {
    cache_.erase(table.dir());
    return;
  }
  table.stamp = DirStamp::of(st);
  table.synced_ns = wall_clock_ns();
}

int DirTables::hold_open(int drive, const DirTable& table) {
  if (held_serial_ == table.serial) return held_fd_;
  close_held();
  held_serial_ = table.serial;
  const HostResult opened =
      gate_.call(drive, {}, [&] { return fs_.open(table.dir(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_NOCTTY); });
  if (opened.failed()) return -1;  // the entries are stat'ed by their whole paths
  const int fd = static_cast<int>(opened.value);
  struct stat st;
  // Only the directory the table was read from: another one at its path since is not.
  if (fs_.fstat(fd, st) != 0 || st.st_dev != table.stamp.dev || st.st_ino != table.stamp.ino) {
    fs_.close(fd);
    return -1;
  }
  held_fd_ = fd;
  return fd;
}

void DirTables::close_held() {
  if (held_fd_ >= 0) fs_.close(held_fd_);
  held_fd_ = -1;
  held_serial_ = 0;
}

void DirTables::own_change_made(DirTable& table, std::uint32_t index, const std::string& path) {
  if (index == DirTable::none || index >= table.size()) return;
  if (!std::as_const(table).entry(index).reported) return;
  DirTable::Entry& entry = table.entry(index);
  struct stat st;
  // The layer's own change leaves the name reporting the file it changed: its new
  // size and times are still the file the listing showed.
  if (fs_.stat(path, st) == 0 && st.st_dev == entry.dev && st.st_ino == entry.ino) entry.facts = FileFacts::of(st);
}

}  // namespace corvina::platform
