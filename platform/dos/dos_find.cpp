// Find first and find next over the table of the directory searched. Each entry is
// stat'ed when the search comes to it, so a search that stops early reads no more
// than it reported, and what it reports is what the host says at that moment.
#include <dirent.h>
#include <fcntl.h>

#include <algorithm>

#include "platform/dos/dos.h"
#include "platform/dos/dos_attributes.h"
#include "platform/dos/dos_state.h"
#include "platform/dos/host_paths.h"

namespace corvina::platform {

namespace {

constexpr std::uint8_t searched_bits = attr_hidden | attr_system | attr_directory;
constexpr int entry_gone = -1;    // read_entry: the entry went away since the table was read
constexpr int entry_passed = -2;  // match_listed_entry: not an entry the search reports

FcbName dot_name(bool parent) {
  FcbName name;
  name.fill(' ');
  name[0] = '.';
  if (parent) name[1] = '.';
  return name;
}

// The file this name reports is what a later destructive call is checked against.
void record_reported(DirTable::Entry& entry, const struct stat& st) {
  if (!entry.reported || entry.dev != st.st_dev || entry.ino != st.st_ino) entry.attr_ctime_ns = -1;
  entry.reported = true;
  entry.dev = st.st_dev;
  entry.ino = st.st_ino;
  entry.facts = FileFacts::of(st);
}

// What a search hands back of one name it reports.
void fill_find_data(const FcbName& name, std::uint8_t attrib, DosStamp stamp, std::uint64_t size, std::uint32_t search_id,
                    FindData& dta) {
  dta.attrib = attrib;
  dta.date = stamp.date;
  dta.time = stamp.time;
  dta.size = size;
  dos_text(name, dta.name);
  dta.search_slot = search_id;
}

}  // namespace

HostResult Dos::State::stat_entry(int drive, const EntryPlace& place, struct stat& st, bool follow) {
  return host(drive, {}, [&] {
    if (place.dir_fd >= 0) return fs.stat_at(place.dir_fd, *place.dir, place.name, st, follow);
    return follow ? fs.stat(place.path, st) : fs.lstat(place.path, st);
  });
}

// The entry itself, a link not followed: whether it is a link, and for one whose
// target could not be stat'ed, what is listed of it.
int Dos::State::stat_entry_itself(int drive, const EntryPlace& place, EntryStat& out) {
  struct stat own;
  const HostResult link = stat_entry(drive, place, own, false);
  if (link.critical != 0) return link.critical;
  if (!out.followed) {
    if (link.failed() && link.value == -ENOENT) return entry_gone;
    // A dangling link or an entry that cannot be stat'ed: listed as an empty file.
    if (!link.failed()) {
      out.st = own;
      out.known = true;
    }
  }
  if (!link.failed()) out.is_link = out.is_link || S_ISLNK(own.st_mode);
  return 0;
}

int Dos::State::stat_listed_entry(int drive, const DirTable& table, std::uint32_t index, const EntryPlace& place,
                                  EntryStat& out) {
  out.is_link = table.type(index) == DT_LNK;
  if (place.ahead != nullptr) out.st = place.ahead->st;
  const HostResult found = place.ahead != nullptr ? HostResult{} : stat_entry(drive, place, out.st, true);
  if (found.critical != 0) return found.critical;
  out.followed = !found.failed();
  out.known = out.followed;
  if (found.failed() || table.type(index) == DT_UNKNOWN) {
    if (const int error = stat_entry_itself(drive, place, out)) return error;
  }
  // What cannot be stat'ed at all is listed as the kind its directory says it is.
  out.mode = out.known ? out.st.st_mode : (table.type(index) == DT_DIR ? S_IFDIR | 0755 : S_IFREG | 0644);
  if (!out.known) out.st = {};
  return 0;
}

int Dos::State::report_entry(int drive, DirTable::Entry& entry, const EntryPlace& place, const EntryStat& found,
                             EntryFacts& out) {
  bool has_bits = false;
  std::uint8_t bits = 0;
  if (found.followed && (S_ISREG(found.mode) || S_ISDIR(found.mode))) {
    int failed = 0;
    bits = xattr_bits(drive, place, found.st, &entry, has_bits, {}, failed);
    if (failed != 0) return failed;
  }
  out.attrib = entry_attributes(found.mode, place.name, has_bits, bits, found.known && read_only(found.st));
  if (found.is_link) out.attrib |= attr_link;
  out.size = found.followed && S_ISREG(found.mode) ? static_cast<std::uint64_t>(found.st.st_size) : 0;
  out.stamp = found.known ? dos_stamp(found.st.st_mtime) : dos_stamp_first;
  return 0;
}

// Stats one entry of `table` and works out what a search reports of it; records the
// file it reported for the identity check.
int Dos::State::read_entry(int drive, DirTable& table, std::uint32_t index, EntryFacts& out) {
  const std::string_view name = table.host(index);
  const int dir_fd = tables.hold_open(drive, table);
  entry_path.assign(table.dir());
  if (entry_path.back() != '/') entry_path += '/';
  entry_path.append(name);
  DirTable::Entry& entry = table.entry(index);
  // What the batch read ahead serves where it succeeded; a failure is met here again.
  const HostEntryFacts* ahead = read_ahead.take(table.serial, index);
  if (ahead != nullptr && ahead->stat_result != 0) ahead = nullptr;
  const EntryPlace place{entry_path, dir_fd, &table.dir(), name, table.kind.store, ahead};
  EntryStat found;
  if (const int error = stat_listed_entry(drive, table, index, place, found)) return error;
  record_reported(entry, found.st);
  return report_entry(drive, entry, place, found, out);
}

// The table was given up, or changed through the layer: the search goes on by name.
int Dos::State::pick_up_table(Search& search, std::shared_ptr<DirTable>& table) {
  if (table == nullptr) {
    if (int error = tables.table_for(search.drive, search.dir, {}, true, table)) return error;
    search.table = table;
  }
  if (search.next >= 2) search.next = 2 + (search.reported_any ? table->position_after(search.last) : 0);
  search.version = table->version();
  return 0;
}

// "." (`parent` false) or "..", which a subdirectory's search reports first.
bool Dos::State::report_dot_entry(Search& search, bool parent, FindData& dta) {
  const FcbName dots = dot_name(parent);
  if (!search.subdirectory || (search.attrs & attr_directory) == 0 || !fcb_matches(search.pattern, dots)) {
    return false;
  }
  fill_find_data(dots, attr_directory, parent ? search.parent_stamp : search.self_stamp, 0, search.id, dta);
  return true;
}

// Entry `index` of the table, at `position` in the search: 0 when reported, a critical
// code, or entry_passed.
int Dos::State::match_listed_entry(Search& search, DirTable& table, std::uint32_t index, std::size_t position,
                                   FindData& dta) {
  if (!fcb_matches(search.pattern, table.name(index))) {
    ++search.next;
    return entry_passed;
  }
  if (!read_ahead.holds(table.serial, index)) read_entries_ahead(search, table, position);
  EntryFacts facts;
  const int read = read_entry(search.drive, table, index, facts);
  // A critical condition leaves the search where it is, so that retrying the call
  // reads this entry again.
  if (read > 0) return read;
  ++search.next;
  if (read == entry_gone || (facts.attrib & searched_bits & ~search.attrs) != 0) return entry_passed;
  search.reported_any = true;
  search.last = table.name(index);
  fill_find_data(table.name(index), facts.attrib, facts.stamp, facts.size, search.id, dta);
  return 0;
}

int Dos::State::next_match(Search& search, FindData& dta) {
  std::shared_ptr<DirTable> table = search.table.lock();
  if (table == nullptr || table->version() != search.version) {
    if (const int error = pick_up_table(search, table)) return error;
  }
  const std::span<const std::uint32_t> order = table->order();
  while (search.next < 2 + order.size()) {
    const std::size_t position = search.next;
    if (position < 2) {
      ++search.next;
      if (report_dot_entry(search, position == 1, dta)) return 0;
      continue;
    }
    const int matched = match_listed_entry(search, *table, order[position - 2], position, dta);
    if (matched != entry_passed) return matched;
  }
  return dos_no_more_files;
}

bool Dos::find_first(std::string_view pattern, std::uint8_t attrs, FindData& dta) {
  State& s = *state_;
  Located loc;
  const int error = s.paths.locate(pattern, loc, {}, true);
  if (error == bad_final_name || (error == 0 && loc.root)) return s.fail(dos_no_more_files);
  if (error != 0) return s.fail(error);
  if (attrs == attr_volume) return s.fail(dos_no_more_files);  // drives carry no volume label

  Search search;
  search.drive = loc.drive;
  search.dir = loc.dir;
  search.subdirectory = !loc.host_dirs.empty();
  search.pattern = loc.name;
  search.attrs = attrs;
  search.table = loc.table;
  search.version = loc.table->version();
  if (search.subdirectory) {
    search.self_stamp = dos_stamp(loc.table->stamp.mtime.tv_sec);
    struct stat parent;
    const std::string above = parent_path(loc.dir);
    const HostResult found = s.host(loc.drive, {}, [&] { return s.fs.stat(above, parent); });
    if (found.critical != 0) return s.fail(found.critical);
    search.parent_stamp = found.failed() ? dos_stamp_first : dos_stamp(parent.st_mtime);
  }
  // A batch read ahead in another directory is of no more use: its memory goes back,
  // so that leaving a large folder leaves the program small.
  if (s.read_ahead.table_serial != 0 && s.read_ahead.table_serial != loc.table->serial) s.read_ahead = EntryReadAhead{};
  search.id = s.searches.new_id();
  const int found = s.next_match(search, dta);
  if (found != 0) return s.fail(found);
  s.searches.keep(std::move(search));
  return true;
}

bool Dos::find_next(FindData& dta) {
  State& s = *state_;
  Search* found = s.searches.find(dta.search_slot);
  if (found == nullptr) return s.fail(dos_no_more_files);
  const int next = s.next_match(*found, dta);
  if (next == 0) return true;
  // The end of the directory ends the search; a critical condition keeps it for a retry.
  if (next == dos_no_more_files) s.searches.end(dta.search_slot);
  return s.fail(next);
}

}  // namespace corvina::platform
