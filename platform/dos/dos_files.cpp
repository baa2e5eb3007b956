// Directory entries by name: make and remove directories, delete, rename, the
// attributes, and the free space of a drive.
#include <dirent.h>

#include "platform/dos/dos.h"
#include "platform/dos/dos_attributes.h"
#include "platform/dos/dos_state.h"
#include "platform/dos/host_paths.h"

namespace corvina::platform {

namespace {

// D is left out, so set_attributes refuses an attribute byte of 0x10 instead of ignoring the bit.
constexpr std::uint8_t settable_bits = attr_read_only | attr_hidden | attr_system | attr_archive;

}  // namespace

// Gets an entry's stored bits from the cheapest source that can answer: the file system's own
// attributes where it keeps them, then the memo in the directory entry, then a read made ahead,
// and last a fresh read of the extended attribute. A critical error comes back in `failed` with 0
// as the bits; has_bits is then left as the caller set it, so callers start it at false.
std::uint8_t Dos::State::xattr_bits(int drive, const EntryPlace& place, const struct stat& st,
                                    DirTable::Entry* entry, bool& has_bits, Access access, int& failed) {
  failed = 0;
  if (place.store != AttrStore::user_xattr) {
    // Read each time: a file system's own attributes need not touch the change time.
    std::uint8_t bits = 0;
    const HostResult read = host(drive, access, [&] { return native_bits(place.store, place.path, bits); });
    if (read.critical != 0) {
      failed = read.critical;
      return 0;
    }
    // Any other failure of the native read is not an error: the extended attribute is tried
    // instead.
    if (!read.failed()) {
      has_bits = true;
      return bits;
    }
  }
  // Device and inode must match as well as the change time, or the memo of a file since replaced
  // under the same name would be used for the new one.
  const bool memo_fits = entry != nullptr && entry->reported && entry->dev == st.st_dev && entry->ino == st.st_ino;
  const std::int64_t changed = ns_of(st.st_ctim);
  if (memo_fits && entry->attr_ctime_ns == changed) {
    has_bits = entry->attr_present;
    return entry->attr_bits;
  }
  std::string value;
  // "No such attribute" and "not supported here" are answers too: they say that the entry has no
  // stored bits. Other errors say nothing about it, so they are neither taken from a read made
  // ahead nor kept in the memo.
  const auto answered = [](long long result) { return result >= 0 || result == -ENODATA || result == -EOPNOTSUPP; };
  HostResult read;
  if (place.ahead != nullptr && place.ahead->attr_read && answered(place.ahead->attr_result)) {
    read.value = place.ahead->attr_result;
    value = place.ahead->attr_value;
  } else {
    read = host(drive, access, [&] {
      return place.dir_fd >= 0 ? fs.getxattr_at(place.dir_fd, *place.dir, place.name, dos_attrib_xattr, value)
                               : fs.getxattr(place.path, dos_attrib_xattr, value);
    });
  }
  if (read.critical != 0) {
    failed = read.critical;
    return 0;
  }
  std::uint8_t bits = 0;
  // A negative result leaves bits at 0 and has_bits false, which makes entry_attributes fall back
  // to the defaults.
  has_bits = xattr_bits_of(read.value, value, bits);
  // Setting the attribute sets the change time, so the memo holds while the change
  // time does; a change time from the last moments may still be shared by a change to
  // come.
  if (memo_fits && answered(read.value) && changed < wall_clock_ns() - settle_ns) {
    // Absence is remembered as well, so an entry without the attribute is not read again while its
    // change time stands.
    entry->attr_present = has_bits;
    entry->attr_bits = bits;
    entry->attr_ctime_ns = changed;
  }
  return bits;
}

// Builds the attribute byte of a located entry. A false return means that a critical error stopped
// the read, and `error` holds its code; an attribute that is merely absent still gives true, with
// the defaults. The root has no entry to look at and is answered at once.
bool Dos::State::attributes_of(const Located& loc, Access access, std::uint8_t& attrs, int& error) {
  error = 0;
  if (loc.root) {
    attrs = attr_directory;
    return true;
  }
  // The stored attribute is read for regular files and directories only; anything else, such as a
  // device node, gets the defaults by name.
  const bool plain = loc.stat_result == 0 && (S_ISREG(loc.st.st_mode) || S_ISDIR(loc.st.st_mode));
  bool has_bits = false;
  std::uint8_t bits = 0;
  if (plain) {
    DirTable::Entry* entry =
        loc.table != nullptr && loc.entry != DirTable::none ? &loc.table->entry(loc.entry) : nullptr;
    const std::string path = loc.path();
    const AttrStore store = loc.table != nullptr ? loc.table->kind.store : AttrStore::user_xattr;
    bits = xattr_bits(loc.drive, EntryPlace{path, -1, nullptr, {}, store}, loc.st, entry, has_bits, access, error);
    if (error != 0) return false;
  }
  attrs = entry_attributes(loc.st.st_mode, loc.host_name, has_bits, bits, read_only(loc.st));
  return true;
}

// Brings the directory tables in line after a rename that has already succeeded on the host;
// rename and move_file both end here. The source entry goes first and its type is carried over, so
// that a rename within one directory does not leave both names in the shared table.
void Dos::State::entry_moved(const Located& source, const Located& target, const std::string& new_host) {
  std::uint8_t type = DT_UNKNOWN;
  if (source.entry != DirTable::none) {
    type = source.table->type(source.entry);
    source.table->remove(source.entry);
  }
  // A target replaced in place keeps its entry; a new name gets one.
  const std::uint32_t entry =
      target.entry != DirTable::none ? target.entry : target.table->add(new_host, target.name, type);
  DirTable::Entry& moved = target.table->entry(entry);
  moved.reported = true;
  moved.dev = source.st.st_dev;
  moved.ino = source.st.st_ino;
  // Voids the memo: a target replaced in place still has the bits of the old file, and a rename
  // may change the change time. The next xattr_bits call reads afresh.
  moved.attr_ctime_ns = -1;
  tables.own_change_made(*target.table, entry, child_path(target.dir, new_host));
  tables.expect_own_change(*source.table, source.host_name);
  // A file replaced by a rename is reported as a file moved in over it.
  tables.expect_own_change(*target.table, new_host);
  tables.table_changed(source.drive, *source.table);
  // A rename within one directory has one table, which is reported as changed just once.
  if (target.table != source.table) tables.table_changed(target.drive, *target.table);
}

// Refuses an existing name or a device name before anything is made. The table gets the new entry
// only after the host's mkdir has succeeded, so a failure leaves it as it was.
bool Dos::make_directory(std::string_view path) {
  State& s = *state_;
  Located loc;
  if (int error = s.paths.locate_entry(path, loc, for_change, dos_path_not_found, false)) return s.fail(error);
  if (loc.exists() || is_device_name(loc.name)) return s.fail(dos_access_denied);
  if (!s.paths.directory_inside(loc, for_change)) return s.fail(dos_path_not_found);
  const std::string host_name = s.created_name(loc.name, {});
  const std::string target = child_path(loc.dir, host_name);
  const HostResult made = s.host(loc.drive, for_change, [&] { return s.fs.mkdir(target, 0777); });
  if (made.failed()) return s.fail(made.error(false));
  loc.table->add(host_name, loc.name, DT_DIR);
  s.tables.expect_own_change(*loc.table, host_name);
  s.tables.table_changed(loc.drive, *loc.table);
  return true;
}

// Runs all its refusals before the host is asked to remove anything: the root, a missing entry or
// one that is not a directory, a drive's current directory, and a read-only directory. Whether the
// directory is empty is left to rmdir itself, which checks and removes in one step.
bool Dos::remove_directory(std::string_view path) {
  State& s = *state_;
  Located loc;
  if (int error = s.paths.locate_entry(path, loc, for_change, dos_path_not_found, false)) return s.fail(error);
  if (loc.root) return s.fail(dos_access_denied);
  if (!loc.exists() || loc.stat_result != 0 || !S_ISDIR(loc.st.st_mode)) return s.fail(dos_path_not_found);
  if (!s.paths.directory_inside(loc, for_change)) return s.fail(dos_path_not_found);
  const std::string target = loc.path();
  if (s.drives.is_current_directory(target)) return s.fail(dos_remove_current_dir);
  if (!s.paths.same_as_listed(loc)) return s.fail(dos_file_not_found);
  if (s.read_only(loc.st)) return s.fail(dos_access_denied);
  const HostResult removed = s.host(loc.drive, for_change, [&] { return s.fs.rmdir(target); });
  // Not empty is "Access denied", as DOS 3 has it.
  if (removed.failed()) return s.fail(removed.error(false));
  if (loc.entry != DirTable::none) loc.table->remove(loc.entry);
  // The directory's own path is dropped as well as its entry in the parent, so nothing kept for it
  // can answer for a directory made later under the same name.
  s.tables.forget(target);
  s.tables.expect_own_change(*loc.table, loc.host_name);
  s.tables.table_changed(loc.drive, *loc.table);
  return true;
}

bool Dos::remove_file(std::string_view path) {
  State& s = *state_;
  Located loc;
  if (int error = s.paths.locate_entry(path, loc, for_change, dos_file_not_found, true)) return s.fail(error);
  if (loc.root || (loc.stat_result == 0 && S_ISDIR(loc.st.st_mode))) return s.fail(dos_access_denied);
  // The entry itself goes, a link and not what it points to: its directory counts.
  if (!s.paths.directory_inside(loc, for_change)) return s.fail(dos_path_not_found);
  if (!s.paths.same_as_listed(loc)) return s.fail(dos_file_not_found);
  // unlink on the host looks at the directory's permissions and not at the file's, so R has to be
  // enforced here. An entry whose stat failed, such as a dangling link, has no mode to judge and
  // can be deleted.
  if (loc.stat_result == 0 && s.read_only(loc.st)) return s.fail(dos_access_denied);
  const std::string target = loc.path();
  const HostResult removed = s.host(loc.drive, for_change, [&] { return s.fs.unlink(target); });
  if (removed.failed()) return s.fail(removed.error(true));
  loc.table->remove(loc.entry);
  s.tables.expect_own_change(*loc.table, loc.host_name);
  s.tables.table_changed(loc.drive, *loc.table);
  return true;
}

// Both names are located and every refusal made before the host rename, so a refused call changes
// nothing. Drives are compared here, unlike in move_file, so a rename from one drive to another
// fails even when both lie on one host file system.
bool Dos::rename(std::string_view from, std::string_view to) {
  State& s = *state_;
  Located source;
  if (int error = s.paths.locate_entry(from, source, for_change, dos_file_not_found, true)) return s.fail(error);
  if (source.root) return s.fail(dos_access_denied);
  Located target;
  if (int error = s.paths.locate_entry(to, target, for_change, dos_path_not_found, false)) return s.fail(error);
  if (int error = s.paths.same_table(source, from, target)) return s.fail(error);
  if (source.drive != target.drive) return s.fail(dos_not_same_device);
  if (!s.paths.directory_inside(source, for_change) || !s.paths.directory_inside(target, for_change)) {
    return s.fail(dos_path_not_found);
  }
  // 56h never replaces: an existing target, the source itself included, is refused.
  if (target.exists() || is_device_name(target.name)) return s.fail(dos_access_denied);
  const bool directory = source.stat_result == 0 && S_ISDIR(source.st.st_mode);
  // DOS renames a directory in place but does not move it, nor one that holds the
  // current directory of a drive.
  if (directory && (target.dir != source.dir || s.drives.holds_current_directory(source.path()))) {
    return s.fail(dos_access_denied);
  }
  if (!s.paths.same_as_listed(source)) return s.fail(dos_file_not_found);
  std::string new_host = s.created_name(target.name, source.host_name);
  const std::string old_path = source.path();
  std::string new_path = child_path(target.dir, new_host);
  HostResult moved = s.host(source.drive, for_change, [&] { return s.fs.rename(old_path, new_path, false); });
  // The first name was made with the source's host name as a model. If the host refuses it as a
  // name, a second one is made from the DOS name alone and tried once; any other failure is
  // reported straight away.
  if (moved.failed() && refused_as_name(moved.value, new_host)) {
    new_host = s.created_name(target.name, {});
    new_path = child_path(target.dir, new_host);
    moved = s.host(source.drive, for_change, [&] { return s.fs.rename(old_path, new_path, false); });
  }
  if (moved.failed()) return s.fail(moved.error(true));
  if (directory) s.tables.forget(old_path);
  s.entry_moved(source, target, new_host);
  return true;
}

bool Dos::get_attributes(std::string_view path, std::uint8_t& attrs) {
  State& s = *state_;
  Located loc;
  if (int error = s.paths.locate_entry(path, loc, {}, dos_file_not_found, true)) return s.fail(error);
  int error = 0;
  if (!s.attributes_of(loc, {}, attrs, error)) return s.fail(error);
  return true;
}

// Reads the present attributes first, because the setters need them to see what changes and to put
// things back on failure. The file system's own store is tried where there is one;
// no_native_attributes, also the starting value without such a store, leads on to
// set_own_attributes. Any other non-zero result fails the call.
bool Dos::set_attributes(std::string_view path, std::uint8_t attrs) {
  State& s = *state_;
  if ((attrs & ~settable_bits) != 0) return s.fail(dos_access_denied);
  Located loc;
  if (int error = s.paths.locate_entry(path, loc, for_change, dos_file_not_found, true)) return s.fail(error);
  if (loc.root) return s.fail(dos_access_denied);
  // Mode and extended attribute follow links: what the link names must be a drive's.
  if (!s.paths.directory_inside(loc, for_change)) return s.fail(dos_path_not_found);
  if (!s.paths.entry_inside(loc, for_change)) return s.fail(dos_access_denied);
  if (!s.paths.same_as_listed(loc)) return s.fail(dos_file_not_found);
  std::uint8_t now = 0;
  int error = 0;
  if (!s.attributes_of(loc, for_change, now, error)) return s.fail(error);

  // The file system's own attributes, where it keeps them, are what Windows and DOS
  // tools see: R, H, S and A go there.
  const AttrStore store = loc.table != nullptr ? loc.table->kind.store : AttrStore::user_xattr;
  error = store != AttrStore::user_xattr ? s.set_native_attributes(loc, store, attrs, now) : State::no_native_attributes;
  if (error == State::no_native_attributes) error = s.set_own_attributes(loc, attrs, now);
  if (error != 0) return s.fail(error);
  if (loc.entry != DirTable::none) s.tables.own_change_made(*loc.table, loc.entry, loc.path());
  return true;
}

int Dos::State::set_native_attributes(const Located& loc, AttrStore store, std::uint8_t attrs, std::uint8_t now) {
  const std::string target = loc.path();
  const HostResult set = host(loc.drive, for_change, [&] { return set_native_bits(store, target, attrs); });
  // Only "no such attribute here" sends set_attributes on to the extended attribute; a real
  // failure is returned, so that the bits do not end up in a second place.
  if (set.failed()) return holds_no_such_attribute(set.value) ? no_native_attributes : set.error(true);
  // A mode without write bits is R as well: clearing R gives the owner's back.
  if ((attrs & attr_read_only) == 0 && read_only(loc.st)) {
    const mode_t mode = mode_with_read_only(loc.st.st_mode & 07777, false);
    const HostResult lift = host(loc.drive, for_change, [&] { return fs.chmod(target, mode); });
    if (lift.failed()) {
      // The native bits were already changed, so the old ones are written back before the failure
      // of the chmod is reported.
      set_native_bits(store, target, now);
      return lift.error(true);
    }
  }
  return 0;
}

// Splits the request in two: H, S and A go into the extended attribute, R into the mode, and a
// half that does not change is not written. Going from 0x20 to 0x21 on a 0644 file is a single
// chmod to 0444. Going from 0x21 to 0x23 on a 0444 file lifts the mode to 0644, stores "0x22" and
// sets 0444 again.
int Dos::State::set_own_attributes(const Located& loc, std::uint8_t attrs, std::uint8_t now) {
  const std::string target = loc.path();
  // Drops the file type, which chmod does not take, and keeps the set-id and sticky bits.
  const mode_t mode = loc.st.st_mode & 07777;
  constexpr std::uint8_t in_xattr = corvina::platform::xattr_bits;
  const bool xattr_changes = (now & in_xattr) != (attrs & in_xattr);
  const bool read_only = (attrs & attr_read_only) != 0;
  const bool mode_changes = read_only != ((now & attr_read_only) != 0);
  auto chmod = [&](mode_t to) { return host(loc.drive, for_change, [&] { return fs.chmod(target, to); }); };
  // An extended attribute of the user's own needs write permission: a read-only file
  // of theirs gets the owner's write bit while it is written, and its final mode after.
  bool lifted = false;
  if (xattr_changes) {
    // Only the owner can be helped this way, since chmod is refused to others, and the superuser
    // needs no write bit.
    if ((mode & S_IWUSR) == 0 && loc.st.st_uid == user.uid && user.uid != 0) {
      const HostResult lift = chmod(mode | S_IWUSR);
      if (lift.failed()) return lift.error(true);
      lifted = true;
    }
    const std::string value = format_dos_attrib(attrs);
    const HostResult set = host(loc.drive, for_change, [&] { return fs.setxattr(target, dos_attrib_xattr, value); });
    if (set.failed()) {
      if (lifted) chmod(mode);
      return set.error(true);
    }
  }
  // A lifted mode has to be put back even when R itself does not change.
  if (!mode_changes && !lifted) return 0;
  const mode_t final_mode = mode_changes ? mode_with_read_only(mode, read_only) : mode;
  const HostResult set = chmod(final_mode);
  if (set.failed()) {
    // The call fails as a whole: the file goes back to what it was.
    if (xattr_changes) fs.setxattr(target, dos_attrib_xattr, format_dos_attrib(now));
    // Comes after the attribute is restored, which still needs the lifted write bit.
    if (lifted) fs.chmod(target, mode);
    return set.error(true);
  }
  return 0;
}

bool Dos::disk_free(int drive, DiskFree& out) {
  State& s = *state_;
  // Drive 0 is the current one and 1 is the first, while the drive table counts from 0: 3 becomes
  // index 2.
  const int d = drive == 0 ? s.drives.current() : drive - 1;
  if (int error = s.drives.check(d, {})) return s.fail(error);
  struct statvfs vfs;
  const HostResult result = s.host(d, {}, [&] { return s.fs.statvfs(s.drives.root(d), vfs); });
  if (result.failed()) return s.fail(result.error(false));
  const std::uint64_t unit = vfs.f_frsize != 0 ? vfs.f_frsize : vfs.f_bsize;
  // Clusters are host fragments, split into 512-byte sectors where that divides evenly: 4096 gives
  // 8 sectors of 512. A unit that is no multiple of 512 becomes one sector of its full size.
  out.bytes_per_sector = unit % 512 == 0 ? 512 : unit;
  out.sectors_per_cluster = unit % 512 == 0 ? unit / 512 : 1;
  // Available leaves out blocks the host reserves for the superuser; free counts them.
  out.available_clusters = vfs.f_bavail;
  out.free_clusters = vfs.f_bfree;
  out.total_clusters = vfs.f_blocks;
  return true;
}

bool Dos::same_file(std::string_view a, std::string_view b, bool& same) {
  bool b_found = true;
  return same_file(a, b, same, b_found);
}

// Compares device and inode, so two hard links or a link and its target count as one file. `same`
// is set only on success. b_found turns false when `b` cannot be located, which lets the caller
// tell that failure from one over `a`.
bool Dos::same_file(std::string_view a, std::string_view b, bool& same, bool& b_found) {
  State& s = *state_;
  Located first;
  Located second;
  // `b` first: a copy asks this of a target that is mostly not there yet, and then
  // `a` need not be looked for.
  b_found = true;
  if (int error = s.paths.locate_entry(b, second, {}, dos_file_not_found, true)) {
    b_found = false;
    return s.fail(error);
  }
  if (second.stat_result != 0) return s.fail(dos_file_not_found);
  if (int error = s.paths.locate_entry(a, first, {}, dos_file_not_found, true)) return s.fail(error);
  if (first.stat_result != 0) return s.fail(dos_file_not_found);
  same = first.st.st_dev == second.st.st_dev && first.st.st_ino == second.st.st_ino;
  return true;
}

// Moves a regular file by a host rename, also between drives when the host allows it.
// dos_not_same_device means that renaming is not the way to do it: it is given for a read-only
// source and when the host reports EXDEV.
bool Dos::move_file(std::string_view from, std::string_view to, bool replace) {
  State& s = *state_;
  Located source;
  if (int error = s.paths.locate_entry(from, source, for_change, dos_file_not_found, true)) return s.fail(error);
  if (source.root || source.stat_result != 0 || !S_ISREG(source.st.st_mode)) return s.fail(dos_access_denied);
  if (!s.paths.directory_inside(source, for_change)) return s.fail(dos_path_not_found);
  if (!s.paths.same_as_listed(source)) return s.fail(dos_file_not_found);
  // A read-only file is not renamed away: removing it would be refused.
  if (s.read_only(source.st)) return s.fail(dos_not_same_device);
  Located target;
  if (int error = s.paths.locate_entry(to, target, for_change, dos_path_not_found, false)) return s.fail(error);
  if (int error = s.paths.same_table(source, from, target)) return s.fail(error);
  if (is_device_name(target.name) || target.root) return s.fail(dos_access_denied);
  if (!s.paths.directory_inside(target, for_change)) return s.fail(dos_path_not_found);
  std::string new_host;
  if (target.exists()) {
    if (int error = s.replaceable(source, target, replace)) return s.fail(error);
    new_host = target.host_name;  // replaced in place: its host name stays
  } else {
    new_host = s.created_name(target.name, source.host_name, target.table.get());
  }
  const std::string old_path = source.path();
  std::string new_path = child_path(target.dir, new_host);
  // The host is told that it may replace only if a target was found and passed replaceable, so a
  // file that appears under a new name in the meantime is not meant to be overwritten.
  HostResult moved =
      s.host(source.drive, for_change, [&] { return s.fs.rename(old_path, new_path, target.exists()); });
  // A replaced target keeps a host name that already exists, so only a newly made name is worth a
  // second try.
  if (moved.failed() && !target.exists() && refused_as_name(moved.value, new_host)) {
    new_host = s.created_name(target.name, {});
    new_path = child_path(target.dir, new_host);
    moved = s.host(source.drive, for_change, [&] { return s.fs.rename(old_path, new_path, false); });
  }
  if (moved.failed()) return s.fail(moved.value == -EXDEV ? dos_not_same_device : moved.error(true));
  // What DOS gives a newly written file: A, and no H or S.
  std::string value;
  std::uint8_t bits = 0;
  // A stored "0x22" becomes "0x20". A file without the attribute is left alone, since A is already
  // its default. The rename stands by now, so the result of this write does not affect the call.
  if (s.fs.getxattr(new_path, dos_attrib_xattr, value) >= 0 && parse_dos_attrib(value, bits) &&
      bits != attr_archive) {
    s.fs.setxattr(new_path, dos_attrib_xattr, format_dos_attrib(attr_archive));
  }
  s.entry_moved(source, target, new_host);
  return true;
}

// Gives 0 when the target may be overwritten. Both names being one file is refused because a POSIX
// rename between two links to the same file does nothing and still reports success, which would
// leave the source in place.
int Dos::State::replaceable(const Located& source, const Located& target, bool replace) {
  const bool plain = target.stat_result == 0 && S_ISREG(target.st.st_mode);
  const bool itself =
      target.stat_result == 0 && target.st.st_dev == source.st.st_dev && target.st.st_ino == source.st.st_ino;
  if (!replace || !plain || itself || read_only(target.st)) return dos_access_denied;
  if (!paths.entry_inside(target, for_change)) return dos_access_denied;
  if (!paths.same_as_listed(target)) return dos_file_not_found;
  return 0;
}

}  // namespace corvina::platform
