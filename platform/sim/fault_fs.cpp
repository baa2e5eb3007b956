/*
 * Puts configured faults in front of another HostFs: a call that a fault can hit is tested against
 * the path rules, countdowns and fixed errors first, then forwarded to inner_, and some answers
 * are altered on the way back. Errors are stored as positive errno values and returned negated.
 * open notes the path of each descriptor in open_paths_, so that calls that take only a descriptor
 * can still obey path rules, and close drops the note. The bytes left in room_ are one budget,
 * spent by write and copy_range and shown by the statvfs calls.
 */
#include "platform/sim/fault_fs.h"

#include <fcntl.h>

#include <cerrno>

namespace corvina::platform::sim {

namespace {

// True when `path` is `prefix` or lies below it.
bool under(const std::string& path, const std::string& prefix) {
  if (prefix.empty()) return true;
  if (path.compare(0, prefix.size(), prefix) != 0) return false;
  // The match must end at a path boundary: "/t/C" covers "/t/C" and "/t/C/x" but not "/t/CD". A
  // prefix that itself ends in a slash already stops at one.
  return path.size() == prefix.size() || path[prefix.size()] == '/' || prefix.back() == '/';
}

// O_CREAT and O_TRUNC count even with O_RDONLY, since they can create or empty a file through a
// descriptor that only reads.
bool opens_for_change(int flags) {
  return (flags & O_ACCMODE) != O_RDONLY || (flags & (O_CREAT | O_TRUNC)) != 0;
}

}  // namespace

int FaultFs::Countdown::fire() {
  if (nth <= 0) return 0;
  ++seen;
  // Calls are counted only while the countdown is armed. With nth 3 and times 2, calls 1 and 2
  // pass, 3 and 4 fail, and from 5 on they pass again.
  if (seen < nth || seen >= nth + times) return 0;
  return error;
}

void FaultFs::fail_paths(const std::string& prefix, int error) { missing_.push_back({prefix, error}); }
void FaultFs::set_read_only(const std::string& prefix) { read_only_.push_back(prefix); }
// Setting a countdown replaces the earlier one of its kind and starts seen at 0, so two read
// faults cannot be queued.
void FaultFs::fail_read(int nth, int error, int times) { read_fault_ = {nth, error, times, 0}; }
void FaultFs::fail_write(int nth, int error, int times) { write_fault_ = {nth, error, times, 0}; }
void FaultFs::fail_listing(int nth, int error, int times) { list_fault_ = {nth, error, times, 0}; }
void FaultFs::fill_after(long long bytes) { room_ = bytes; }
void FaultFs::fail_create(int error) { create_error_ = error; }

void FaultFs::set_device(const std::string& prefix, dev_t device) {
  // The old entry for this prefix goes first, so a prefix is listed once and a renewed one moves
  // to the end, where it wins in with_device.
  std::erase_if(devices_, [&](const PathDevice& d) { return d.prefix == prefix; });
  if (device != 0) devices_.push_back({prefix, device});
}

int FaultFs::with_device(int result, const std::string& path, struct stat& out) const {
  if (result != 0) return result;
  // The loop does not stop at a match, so the entry added last wins: for a mount inside another,
  // set the outer prefix before the inner one.
  for (const PathDevice& d : devices_) {
    if (under(path, d.prefix)) out.st_dev = d.device;
  }
  return result;
}

// Leaves open_paths_ alone, because descriptors that are still open need their paths for rules set
// later.
void FaultFs::clear() {
  missing_.clear();
  read_only_.clear();
  read_fault_ = {};
  write_fault_ = {};
  list_fault_ = {};
  // -1 lifts the limit; 0 would mean a disk that is already full.
  room_ = -1;
  reserved_ = 0;
  write_limit_ = 0;
  create_error_ = 0;
  chmod_error_ = 0;
  sync_error_ = 0;
  close_error_ = 0;
  rename_error_ = 0;
  copy_range_error_ = 0;
  types_.clear();
  devices_.clear();
  ignore_omitted_ = false;
  ignore_all_times_ = false;
  fat_prefix_.clear();
  fat_names_prefix_.clear();
  silent_watches_ = false;
  fat_bytes.clear();
  full_error_ = ENOSPC;
  no_xattrs_ = false;
  no_watches_ = false;
  coarse_times_ = false;
  lose_changes_ = false;
  acting_set_ = false;
  before_open_ = nullptr;
}

// The first matching rule in the order of adding decides the error, so a later rule for a folder
// inside an earlier prefix has no effect.
int FaultFs::path_error(const std::string& path) const {
  for (const PathFault& fault : missing_) {
    if (under(path, fault.prefix)) return fault.error;
  }
  return 0;
}

int FaultFs::change_error(const std::string& path) const {
  // A vanished path reports its own error even when it is also read-only.
  if (int error = path_error(path)) return error;
  for (const std::string& prefix : read_only_) {
    if (under(path, prefix)) return EROFS;
  }
  return 0;
}

// Tests only the read-only rules, not missing_, so that a descriptor opened before its path
// vanished goes on working.
int FaultFs::fd_change_error(int fd) const {
  auto found = open_paths_.find(fd);
  // A descriptor that open did not record has no path to compare, so it is refused as soon as any
  // read-only rule exists.
  if (found == open_paths_.end()) return read_only_.empty() ? 0 : EROFS;
  for (const std::string& prefix : read_only_) {
    if (under(found->second, prefix)) return EROFS;
  }
  return 0;
}

bool FaultFs::refused_name(const std::string& path) const {
  if (fat_names_prefix_.empty() || !under(path, fat_names_prefix_)) return false;
  // Only the last component is judged. Without a slash, npos + 1 wraps to 0 and the whole path is
  // the name.
  const std::string name = path.substr(path.rfind('/') + 1);
  return name.find_first_of(":*?\"<>|\\") != std::string::npos || name.back() == '.' || name.back() == ' ';
}

int FaultFs::open(const std::string& path, int flags, unsigned mode) {
  // The hook runs before any check, so what it changes on the disk or in the faults already counts
  // for this open.
  if (before_open_) before_open_(path, flags);
  if ((flags & O_CREAT) != 0 && refused_name(path)) return -EPERM;
  if (int error = opens_for_change(flags) ? change_error(path) : path_error(path)) return -error;
  if (create_error_ != 0 && (flags & O_CREAT) != 0) {
    // O_CREAT on an existing file creates nothing, so the creation error applies only when the
    // file is absent. inner_ is asked directly, which keeps the other faults out of the test.
    struct stat st;
    if (inner_.stat(path, st) != 0) return -create_error_;
  }
  int fd = inner_.open(path, flags, mode);
  // Assignment replaces whatever an earlier use of the same descriptor number left. The path stays
  // as given here, even if the file is renamed while open.
  if (fd >= 0) open_paths_[fd] = path;
  return fd;
}

long long FaultFs::read(int fd, void* buffer, std::size_t count) {
  // Counted before the fault is tried, so failed reads are included.
  ++reads;
  if (int error = read_fault_.fire()) return -error;
  return inner_.read(fd, buffer, count);
}

long long FaultFs::write(int fd, const void* buffer, std::size_t count) {
  ++writes;
  // The countdown moves on at each write, even one that the read-only rule or the full disk then
  // refuses.
  if (int error = write_fault_.fire()) return -error;
  if (int error = fd_change_error(fd)) return -error;
  // The per-call limit cuts first, then the room: 4096 bytes with a limit of 512 and 100 bytes of
  // room become 100. A write of zero bytes passes even on a full disk.
  if (write_limit_ > 0 && count > write_limit_) count = write_limit_;
  if (room_ >= 0) {
    if (room_ == 0 && count > 0) return -full_error_;
    if (static_cast<long long>(count) > room_) count = static_cast<std::size_t>(room_);
  }
  long long n = inner_.write(fd, buffer, count);
  // Charges what inner_ really stored, which may be less than asked. As count was cut to the room,
  // room_ does not fall below 0.
  if (n > 0 && room_ >= 0) room_ -= n;
  return n;
}

long long FaultFs::seek(int fd, long long offset, int whence) { return inner_.seek(fd, offset, whence); }

long long FaultFs::copy_range(int in_fd, int out_fd, std::size_t count) {
  // Declining comes before the counters and does not advance a countdown, so the fault is still
  // there for the plain reads and writes that follow.
  if (read_fault_.pending() || write_fault_.pending() || write_limit_ > 0) return -EXDEV;
  if (copy_range_error_ != 0) return -copy_range_error_;
  // One copy stands for a read and a write, so both counters rise.
  ++reads;
  ++writes;
  if (int error = fd_change_error(out_fd)) return -error;
  if (room_ >= 0) {
    if (room_ == 0 && count > 0) return -ENOSPC;
    if (static_cast<long long>(count) > room_) count = static_cast<std::size_t>(room_);
  }
  const long long n = inner_.copy_range(in_fd, out_fd, count);
  if (n > 0 && room_ >= 0) room_ -= n;
  return n;
}

int FaultFs::close(int fd) {
  open_paths_.erase(fd);
  const int closed = inner_.close(fd);
  // The descriptor is already closed when this error is reported, so the caller must not close it
  // again. A real failure of inner_ takes precedence.
  if (closed == 0 && close_error_ != 0) return -close_error_;
  return closed;
}

int FaultFs::fstat(int fd, struct stat& out) {
  const auto found = open_paths_.find(fd);
  // The device is replaced only for a descriptor with a known path; others keep the answer of
  // inner_.
  const int result = inner_.fstat(fd, out);
  return found == open_paths_.end() ? result : with_device(result, found->second, out);
}

int FaultFs::ftruncate(int fd, long long length) {
  if (int error = fd_change_error(fd)) return -error;
  return inner_.ftruncate(fd, length);
}

int FaultFs::fdatasync(int fd) {
  ++syncs;
  // Nothing is synced when the error is set, but the call has been counted.
  if (sync_error_ != 0) return -sync_error_;
  return inner_.fdatasync(fd);
}

namespace {

bool omits_a_time(const struct timespec times[2]) {
  // Null times must be tested first, as the array is read after it; null asks for the current time
  // and is treated like an omitted one.
  return times == nullptr || times[0].tv_nsec == UTIME_OMIT || times[1].tv_nsec == UTIME_OMIT;
}

}  // namespace

int FaultFs::futimens(int fd, const struct timespec times[2]) {
  if (int error = fd_change_error(fd)) return -error;
  // Reports success without calling inner_, so the old dates stay. A read-only file has already
  // failed above.
  if (ignore_all_times_ || (ignore_omitted_ && omits_a_time(times))) return 0;
  return inner_.futimens(fd, times);
}

int FaultFs::fchmod(int fd, unsigned mode) {
  if (int error = fd_change_error(fd)) return -error;
  if (chmod_error_ != 0) return -chmod_error_;
  return inner_.fchmod(fd, mode);
}

int FaultFs::fchown(int fd, uid_t owner, gid_t group) {
  if (int error = fd_change_error(fd)) return -error;
  return inner_.fchown(fd, owner, group);
}

long long FaultFs::fgetxattr(int fd, const char* name, std::string& value) {
  if (no_xattrs_) return -EOPNOTSUPP;
  return inner_.fgetxattr(fd, name, value);
}

int FaultFs::fsetxattr(int fd, const char* name, std::string_view value) {
  if (no_xattrs_) return -EOPNOTSUPP;
  if (int error = fd_change_error(fd)) return -error;
  return inner_.fsetxattr(fd, name, value);
}

int FaultFs::stat(const std::string& path, struct stat& out) {
  if (int error = path_error(path)) return -error;
  // The calls nest from the inside out: inner_ fills the record, coarsened drops the nanoseconds
  // and with_device replaces the device. Both pass a failed result through and leave the record
  // untouched.
  return with_device(coarsened(inner_.stat(path, out), out), path, out);
}

int FaultFs::lstat(const std::string& path, struct stat& out) {
  if (int error = path_error(path)) return -error;
  return with_device(coarsened(inner_.lstat(path, out), out), path, out);
}

int FaultFs::coarsened(int result, struct stat& out) const {
  if (result == 0 && coarse_times_) {
    out.st_ctim.tv_nsec = 0;
    out.st_mtim.tv_nsec = 0;
  }
  return result;
}

int FaultFs::stat_at(int dir_fd, const std::string& dir, std::string_view name, struct stat& out, bool follow) {
  // Folder and name are joined only to match the rules; inner_ still gets the descriptor and the
  // bare name.
  if (int error = path_error(dir + "/" + std::string(name))) return -error;
  return with_device(coarsened(inner_.stat_at(dir_fd, dir, name, out, follow), out), dir + "/" + std::string(name),
                     out);
}

long long FaultFs::getxattr_at(int dir_fd, const std::string& dir, std::string_view name, const char* attr,
                               std::string& value) {
  if (int error = path_error(dir + "/" + std::string(name))) return -error;
  if (no_xattrs_) return -EOPNOTSUPP;
  return inner_.getxattr_at(dir_fd, dir, name, attr, value);
}

void FaultFs::stat_entries(int dir_fd, const std::string& dir, std::span<const std::string_view> names,
                           const char* attr, std::span<HostEntryFacts> out) {
  // The whole batch runs first and the faults are laid over its answers, so each entry comes out
  // with its own result.
  inner_.stat_entries(dir_fd, dir, names, attr, out);
  for (std::size_t i = 0; i < names.size() && i < out.size(); ++i) {
    HostEntryFacts& f = out[i];
    const std::string path = dir + "/" + std::string(names[i]);
    if (int error = path_error(path)) {
      f.stat_result = -error;
      // Without this, an entry that has vanished would still offer an attribute read by the batch.
      f.attr_read = false;
      continue;
    }
    f.stat_result = with_device(coarsened(f.stat_result, f.st), path, f.st);
    if (f.attr_read && no_xattrs_) f.attr_result = -EOPNOTSUPP;
  }
}

int FaultFs::list_directory(const std::string& path, const HostDirVisitor& visit) {
  ++listings;
  // The path rule comes before the countdown, so a listing it refuses is counted in listings but
  // uses up no turn of the nth listing.
  if (int error = path_error(path)) return -error;
  if (int error = list_fault_.fire()) return -error;
  return inner_.list_directory(path, visit);
}

int FaultFs::mkdir(const std::string& path, unsigned mode) {
  if (int error = change_error(path)) return -error;
  if (create_error_ != 0) return -create_error_;
  if (refused_name(path)) return -EPERM;
  return inner_.mkdir(path, mode);
}

int FaultFs::rmdir(const std::string& path) {
  if (int error = change_error(path)) return -error;
  return inner_.rmdir(path);
}

int FaultFs::unlink(const std::string& path) {
  if (int error = change_error(path)) return -error;
  return inner_.unlink(path);
}

int FaultFs::rename(const std::string& from, const std::string& to, bool replace) {
  if (int error = change_error(from)) return -error;
  if (int error = change_error(to)) return -error;
  // Compares the parts before the last slash: "/t/a" to "/t/b" stays in "/t" and passes under
  // EXDEV, while "/t/a" to "/u/a" fails. Any other rename error hits both.
  const bool one_folder = from.substr(0, from.rfind('/')) == to.substr(0, to.rfind('/'));
  if (rename_error_ != 0 && !(rename_error_ == EXDEV && one_folder)) return -rename_error_;
  if (refused_name(to)) return -EPERM;
  return inner_.rename(from, to, replace);
}

int FaultFs::chmod(const std::string& path, unsigned mode) {
  if (int error = change_error(path)) return -error;
  if (chmod_error_ != 0) return -chmod_error_;
  return inner_.chmod(path, mode);
}

int FaultFs::utimens(const std::string& path, const struct timespec times[2]) {
  if (int error = change_error(path)) return -error;
  if (ignore_all_times_ || (ignore_omitted_ && omits_a_time(times))) return 0;
  return inner_.utimens(path, times);
}

long long FaultFs::getxattr(const std::string& path, const char* name, std::string& value) {
  if (int error = path_error(path)) return -error;
  if (no_xattrs_) return -EOPNOTSUPP;
  return inner_.getxattr(path, name, value);
}

int FaultFs::setxattr(const std::string& path, const char* name, std::string_view value) {
  if (int error = change_error(path)) return -error;
  if (no_xattrs_) return -EOPNOTSUPP;
  return inner_.setxattr(path, name, value);
}

int FaultFs::statvfs(const std::string& path, struct statvfs& out) {
  if (int error = path_error(path)) return -error;
  const int result = inner_.statvfs(path, out);
  if (result == 0) room_in(out);
  return result;
}

int FaultFs::fstatvfs(int fd, struct statvfs& out) {
  const int result = inner_.fstatvfs(fd, out);
  if (result == 0) room_in(out);
  return result;
}

// The order matters: fixed figures replace the host's, the remaining room then lowers them, and
// the reserve is taken from the free blocks that are left.
void FaultFs::room_in(struct statvfs& out) const {
  if (fixed_set_) {
    out.f_bsize = fixed_.block_size;
    out.f_frsize = fixed_.block_size;
    out.f_blocks = fixed_.blocks;
    out.f_bfree = fixed_.free;
    out.f_bavail = fixed_.free;
  }
  if (room_ >= 0) {
    const unsigned long unit = out.f_frsize != 0 ? out.f_frsize : out.f_bsize;
    // Bytes are rounded down to whole blocks: 10000 bytes at 4096 make 2. The result can only
    // lower the figures, never raise them.
    const auto left = static_cast<fsblkcnt_t>(static_cast<unsigned long long>(room_) / (unit != 0 ? unit : 1));
    if (left < out.f_bavail) out.f_bavail = left;
    if (left < out.f_bfree) out.f_bfree = left;
  }
  // The comparison guards the unsigned subtraction: 100 free less 30 reserved leaves 70 available,
  // but 2 free less 30 leaves 0, not a huge number.
  if (reserved_ > 0) out.f_bavail = out.f_bfree > reserved_ ? out.f_bfree - reserved_ : 0;
}

int FaultFs::fs_type(const std::string& path, unsigned long& type) {
  if (int error = path_error(path)) return -error;
  const int result = inner_.fs_type(path, type);
  for (const PathType& t : types_) {
    // The last matching prefix wins, as in with_device.
    if (under(path, t.prefix)) type = t.type;
  }
  return result;
}

int FaultFs::fat_attributes(const std::string& path, std::uint32_t& attrs) {
  if (int error = path_error(path)) return -error;
  if (fat_prefix_.empty() || !under(path, fat_prefix_)) return inner_.fat_attributes(path, attrs);
  struct stat st;
  // The file must exist on the host even though its byte is kept here; any failure to find it is
  // given as ENOENT.
  if (inner_.stat(path, st) != 0) return -ENOENT;
  const auto found = fat_bytes.find(path);
  attrs = found != fat_bytes.end() ? found->second : S_ISDIR(st.st_mode) ? 0x10 : 0x20;
  return 0;
}

int FaultFs::set_fat_attributes(const std::string& path, std::uint32_t attrs) {
  if (int error = change_error(path)) return -error;
  if (fat_prefix_.empty() || !under(path, fat_prefix_)) return inner_.set_fat_attributes(path, attrs);
  // Kept under the exact path string, so it is found again only by the same spelling.
  fat_bytes[path] = attrs;
  return 0;
}

int FaultFs::realpath(const std::string& path, std::string& out) {
  if (int error = path_error(path)) return -error;
  return inner_.realpath(path, out);
}

int FaultFs::chdir(const std::string& path) {
  if (int error = path_error(path)) return -error;
  return inner_.chdir(path);
}

int FaultFs::watch_directory(const std::string& path) {
  if (no_watches_) return -ENOSYS;
  if (int error = path_error(path)) return -error;
  return inner_.watch_directory(path);
}

void FaultFs::take_changes(std::vector<HostChange>& out, bool& lost) {
  // Changes are collected apart from the caller's list, so the branches below can drop them and
  // leave out as it was.
  std::vector<HostChange> seen;
  inner_.take_changes(seen, lost);
  // Silence is tested first, so a pending lose_changes waits until the watches speak again.
  if (silent_watches_) {
    lost = false;
    return;
  }
  if (lose_changes_) {
    // Works once: this call reports the loss and the next one delivers changes as usual.
    lose_changes_ = false;
    lost = true;
    return;
  }
  out.insert(out.end(), seen.begin(), seen.end());
}

HostCredentials FaultFs::credentials() { return acting_set_ ? acting_ : inner_.credentials(); }

int FaultFs::getcwd(std::string& out) { return inner_.getcwd(out); }

}  // namespace corvina::platform::sim
