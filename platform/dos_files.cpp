// Directory entries by name: make and remove directories, delete, rename, the
// attributes, and the free space of a drive.
#include "platform/dos.h"
#include "platform/dos_attributes.h"
#include "platform/dos_state.h"

namespace corvina::platform {

namespace {

// Carries out the DOS calls that act on entries by name, each as a row of checks followed by the
// host calls that do the work. locate_entry resolves the path, and tests such as drive boundary,
// listed identity and read-only refuse with a DOS error before anything on the host is changed.
// State::attempt then runs the host call, so that a critical condition can be retried. Calls that
// make, remove or rename an entry end with forget, because the identity a kept listing holds for
// that name no longer applies.
constexpr std::uint8_t settable_bits = attr_read_only | attr_hidden | attr_system | attr_archive;

// The root already ends in its slash: "/" with "a" gives "/a", while "/d" with "a" gives "/d/a".
std::string child(const std::string& dir, const std::string& name) {
  return dir == "/" ? "/" + name : dir + "/" + name;
}

}  // namespace

std::uint8_t Dos::State::attributes_of(const Located& loc) {
  if (loc.root) return attr_directory;
  const bool plain = loc.stat_result == 0 && (S_ISREG(loc.st.st_mode) || S_ISDIR(loc.st.st_mode));
  std::string value;
  // Only files and directories that could be stat'ed are asked; the rest count as having no
  // extended attribute.
  const long long length = plain ? fs.getxattr(loc.path(), dos_attrib_xattr, value) : -ENODATA;
  std::uint8_t bits = 0;
  const bool has_bits = xattr_bits_of(length, value, bits);
  return entry_attributes(loc.st.st_mode, loc.host_name, has_bits, bits);
}

bool Dos::make_directory(std::string_view path) {
  State& s = *state_;
  Located loc;
  if (int error = s.locate_entry(path, loc, for_change, dos_path_not_found, false)) return s.fail(error);
  if (loc.exists() || is_device_name(loc.name)) return s.fail(dos_access_denied);
  if (!s.inside_drive(loc.drive, loc.dir)) return s.fail(dos_path_not_found);
  // created_name needs a name that no entry of the directory shows yet, which the exists() test
  // has settled.
  const std::string target = child(loc.dir, s.created_name(loc.name, {}));
  int critical = 0;
  const long long made = s.attempt(loc.drive, for_change, critical, [&] { return s.fs.mkdir(target, 0777); });
  if (made < 0) return s.fail(State::failure(made, critical, false));
  // A listing may still hold an entry of this name that was removed behind the layer's back. Left
  // as it is, it would make same_as_listed reject the new directory.
  s.forget(loc.dir, loc.name);
  return true;
}

bool Dos::remove_directory(std::string_view path) {
  State& s = *state_;
  Located loc;
  if (int error = s.locate_entry(path, loc, for_change, dos_path_not_found, false)) return s.fail(error);
  if (loc.root) return s.fail(dos_access_denied);
  // A link that leads nowhere exists but cannot be stat'ed, and gets the same answer as a missing
  // name.
  if (!loc.exists() || loc.stat_result != 0 || !S_ISDIR(loc.st.st_mode)) return s.fail(dos_path_not_found);
  if (!s.inside_drive(loc.drive, loc.dir)) return s.fail(dos_path_not_found);
  const std::string target = loc.path();
  // The host knows nothing of the DOS current directories, so rmdir cannot be left to refuse them.
  if (s.is_current_directory(target)) return s.fail(dos_remove_current_dir);
  if (!s.same_as_listed(loc)) return s.fail(dos_file_not_found);
  if (is_read_only(loc.st.st_mode)) return s.fail(dos_access_denied);
  int critical = 0;
  const long long removed = s.attempt(loc.drive, for_change, critical, [&] { return s.fs.rmdir(target); });
  // Not empty is "Access denied", as DOS 3 has it.
  if (removed < 0) return s.fail(State::failure(removed, critical, false));
  s.forget(loc.dir, loc.name);
  return true;
}

bool Dos::remove_file(std::string_view path) {
  State& s = *state_;
  Located loc;
  if (int error = s.locate_entry(path, loc, for_change, dos_file_not_found, true)) return s.fail(error);
  if (loc.root || (loc.stat_result == 0 && S_ISDIR(loc.st.st_mode))) return s.fail(dos_access_denied);
  // The entry itself goes, a link and not what it points to: its directory counts.
  if (!s.inside_drive(loc.drive, loc.dir)) return s.fail(dos_path_not_found);
  if (!s.same_as_listed(loc)) return s.fail(dos_file_not_found);
  // On the host, unlink depends on the permissions of the directory, not on those of the file, so
  // the DOS rule has to be applied here. A dangling link has no target mode to judge and may go.
  if (loc.stat_result == 0 && is_read_only(loc.st.st_mode)) return s.fail(dos_access_denied);
  int critical = 0;
  const long long removed = s.attempt(loc.drive, for_change, critical, [&] { return s.fs.unlink(loc.path()); });
  if (removed < 0) return s.fail(State::failure(removed, critical, true));
  s.forget(loc.dir, loc.name);
  return true;
}

bool Dos::rename(std::string_view from, std::string_view to) {
  State& s = *state_;
  Located source;
  if (int error = s.locate_entry(from, source, for_change, dos_file_not_found, true)) return s.fail(error);
  if (source.root) return s.fail(dos_access_denied);
  Located target;
  if (int error = s.locate_entry(to, target, for_change, dos_path_not_found, false)) return s.fail(error);
  // Drive numbers decide, even where both drives lie on one host file system and a host rename
  // would work.
  if (source.drive != target.drive) return s.fail(dos_not_same_device);
  if (!s.inside_drive(source.drive, source.dir) || !s.inside_drive(target.drive, target.dir)) {
    return s.fail(dos_path_not_found);
  }
  // 56h never replaces: an existing target, the source itself included, is refused.
  if (target.exists() || is_device_name(target.name)) return s.fail(dos_access_denied);
  const bool directory = source.stat_result == 0 && S_ISDIR(source.st.st_mode);
  // DOS renames a directory in place but does not move it, nor one that holds the
  // current directory of a drive.
  if (directory && (target.dir != source.dir || s.holds_current_directory(source.path()))) {
    return s.fail(dos_access_denied);
  }
  if (!s.same_as_listed(source)) return s.fail(dos_file_not_found);
  // Passing the old host name lets its spelling survive: for "Report.txt" renamed to REPORT.BAK,
  // "Report.bak" is tried before the all lower-case "report.bak".
  const std::string new_path = child(target.dir, s.created_name(target.name, source.host_name));
  int critical = 0;
  const long long moved =
      s.attempt(source.drive, for_change, critical, [&] { return s.fs.rename(source.path(), new_path, false); });
  if (moved < 0) return s.fail(State::failure(moved, critical, true));
  // Both names change meaning: the old one may later be given to another file, and the new one now
  // leads to the moved file.
  s.forget(source.dir, source.name);
  s.forget(target.dir, target.name);
  return true;
}

bool Dos::get_attributes(std::string_view path, std::uint8_t& attrs) {
  State& s = *state_;
  Located loc;
  // Nothing is changed, so the entry may lie outside the drive behind a link, and no identity
  // check is made.
  if (int error = s.locate_entry(path, loc, {}, dos_file_not_found, true)) return s.fail(error);
  attrs = s.attributes_of(loc);
  return true;
}

bool Dos::set_attributes(std::string_view path, std::uint8_t attrs) {
  State& s = *state_;
  // Any other bit is refused before the path is looked at, so passing the directory bit fails even
  // for a directory.
  if ((attrs & ~settable_bits) != 0) return s.fail(dos_access_denied);
  Located loc;
  if (int error = s.locate_entry(path, loc, for_change, dos_file_not_found, true)) return s.fail(error);
  if (loc.root) return s.fail(dos_access_denied);
  // Mode and extended attribute follow links: what the link names must be the drive's.
  if (!s.inside_drive(loc.drive, loc.dir)) return s.fail(dos_path_not_found);
  if (!s.inside_drive(loc.drive, loc.path())) return s.fail(dos_access_denied);
  if (!s.same_as_listed(loc)) return s.fail(dos_file_not_found);
  const std::string target = loc.path();
  // Read before either change: it shows which of the two host calls are needed and what to put
  // back if the second fails.
  const std::uint8_t now = s.attributes_of(loc);
  int critical = 0;
  // H, S and A first: where they cannot be kept, nothing changes.
  const bool xattr_changes = (now & xattr_bits) != (attrs & xattr_bits);
  // Going from H to H plus R skips this step and touches the mode alone.
  if (xattr_changes) {
    const std::string value = format_dos_attrib(attrs);
    const long long set = s.attempt(loc.drive, for_change, critical,
                                    [&] { return s.fs.setxattr(target, dos_attrib_xattr, value); });
    if (set < 0) return s.fail(State::failure(set, critical, true));
  }
  const bool read_only = (attrs & attr_read_only) != 0;
  if (read_only != ((now & attr_read_only) != 0)) {
    // The mask drops the file type and keeps the permission bits together with set-user-ID,
    // set-group-ID and sticky.
    const mode_t mode = mode_with_read_only(loc.st.st_mode & 07777, read_only);
    const long long set = s.attempt(loc.drive, for_change, critical, [&] { return s.fs.chmod(target, mode); });
    // The restoring call goes to the host directly: attempt would reset critical, which failure
    // still needs to report the chmod error.
    if (set < 0) {
      // The call fails as a whole: H, S and A go back to what they were.
      if (xattr_changes) s.fs.setxattr(target, dos_attrib_xattr, format_dos_attrib(now));
      return s.fail(State::failure(set, critical, true));
    }
  }
  return true;
}

bool Dos::disk_free(int drive, DiskFree& out) {
  State& s = *state_;
  // 0 means the current drive and 1 means A, so 3 becomes index 2, which is C.
  const int d = drive == 0 ? s.current : drive - 1;
  if (int error = s.check_drive(d, {})) return s.fail(error);
  struct statvfs vfs;
  int critical = 0;
  const long long result = s.attempt(d, {}, critical, [&] { return s.fs.statvfs(s.drives[d].root, vfs); });
  if (result < 0) return s.fail(State::failure(result, critical, false));
  // statvfs counts blocks in fragments; the block size stands in where the fragment size is given
  // as zero.
  const std::uint64_t unit = vfs.f_frsize != 0 ? vfs.f_frsize : vfs.f_bsize;
  // The product of the two fields is the unit: 4096 becomes 8 sectors of 512 bytes, while 1000
  // stays one sector of 1000.
  out.bytes_per_sector = unit % 512 == 0 ? 512 : unit;
  out.sectors_per_cluster = unit % 512 == 0 ? unit / 512 : 1;
  // f_bavail leaves out blocks reserved for privileged users, so a program is not promised space
  // it cannot fill.
  out.available_clusters = vfs.f_bavail;
  out.total_clusters = vfs.f_blocks;
  return true;
}

}  // namespace corvina::platform
