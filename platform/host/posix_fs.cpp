/*
 * Turns file system requests into Linux system calls and hands the outcome back as a value: zero
 * or a positive result on success, the negated errno on failure. Short methods pass one call
 * through a converter; longer ones repeat interrupted transfers, grow a buffer, or fall back where
 * the kernel or file system lacks a feature. Directory watches open a notification queue on first
 * use, and a later call drains it into a list of changes. That queue, a remembered lack of
 * getxattrat and a reused name buffer are the state kept between calls.
 */
#include "platform/host/posix_fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/msdos_fs.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace corvina::platform {

namespace {

// getxattrat(2), relative to a directory descriptor (Linux 6.13 and later).
#ifdef SYS_getxattrat
constexpr long getxattrat_number = SYS_getxattrat;
#else
// Serves when the build's headers do not define the call; a kernel without it answers ENOSYS,
// which getxattr_at handles.
constexpr long getxattrat_number = 464;
#endif
// The kernel reads this layout, so field order and widths must stay; value carries the buffer's
// address as an integer.
struct XattrArgs {
  std::uint64_t value;
  std::uint32_t size;
  std::uint32_t flags;
};

// The result of a call that reports failure as -1 with errno.
long long checked(long long result) { return result < 0 ? -static_cast<long long>(errno) : result; }
// With errno ENOENT (2), -1 becomes -2. The system call stands in the argument itself so that
// nothing can change errno in between.
int checked(int result) { return result < 0 ? -errno : result; }

// Reads an extended attribute through `get` (path or descriptor form), growing the
// buffer when the value is longer than expected.
template <typename Get>
long long read_xattr(std::string& value, Get get) {
  // A value of up to 256 bytes needs just this one call.
  char small[256];
  ssize_t n = get(small, sizeof small);
  if (n >= 0) {
    value.assign(small, static_cast<std::size_t>(n));
    return n;
  }
  // A 300-byte value fails above with ERANGE, is measured, and is read into 300 bytes. If it grows
  // between the two calls, ERANGE comes again and it is measured anew; another error ends the
  // loop.
  while (errno == ERANGE) {
    ssize_t size = get(nullptr, 0);
    if (size < 0) break;
    value.resize(static_cast<std::size_t>(size));
    n = get(value.data(), value.size());
    if (n >= 0) {
      // The value may have shrunk since it was measured.
      value.resize(static_cast<std::size_t>(n));
      return n;
    }
  }
  return -static_cast<long long>(errno);
}

}  // namespace

int PosixFs::open(const std::string& path, int flags, unsigned mode) {
  // O_CLOEXEC keeps the descriptor out of programs the process starts.
  return checked(::open(path.c_str(), flags | O_CLOEXEC, static_cast<mode_t>(mode)));
}

long long PosixFs::read(int fd, void* buffer, std::size_t count) {
  // EINTR means nothing was transferred, so the same call can be repeated. A short count goes back
  // as it is.
  for (;;) {
    ssize_t n = ::read(fd, buffer, count);
    if (n >= 0 || errno != EINTR) return checked(static_cast<long long>(n));
  }
}

long long PosixFs::copy_range(int in_fd, int out_fd, std::size_t count) {
  for (;;) {
    // Null offsets make the call use and advance both files' own positions, so repeated calls
    // carry on; 0 means the input is at its end.
    const ssize_t n = ::copy_file_range(in_fd, nullptr, out_fd, nullptr, count, 0);
    if (n >= 0 || errno != EINTR) return checked(static_cast<long long>(n));
  }
}

// Unlike write_fully, this returns after a short write and reports -EAGAIN instead of waiting; the
// caller keeps the rest.
long long PosixFs::write(int fd, const void* buffer, std::size_t count) {
  for (;;) {
    ssize_t n = ::write(fd, buffer, count);
    if (n >= 0 || errno != EINTR) return checked(static_cast<long long>(n));
  }
}

long long PosixFs::seek(int fd, long long offset, int whence) {
  return checked(static_cast<long long>(::lseek(fd, static_cast<off_t>(offset), whence)));
}

// Not repeated on EINTR: the number is already free and could by then belong to another open file.
int PosixFs::close(int fd) { return checked(::close(fd)); }
int PosixFs::fstat(int fd, struct stat& out) { return checked(::fstat(fd, &out)); }
int PosixFs::ftruncate(int fd, long long length) {
  return checked(::ftruncate(fd, static_cast<off_t>(length)));
}
int PosixFs::fdatasync(int fd) { return checked(::fdatasync(fd)); }
int PosixFs::futimens(int fd, const struct timespec times[2]) { return checked(::futimens(fd, times)); }
int PosixFs::fchmod(int fd, unsigned mode) { return checked(::fchmod(fd, static_cast<mode_t>(mode))); }
int PosixFs::fchown(int fd, uid_t owner, gid_t group) { return checked(::fchown(fd, owner, group)); }

long long PosixFs::fgetxattr(int fd, const char* name, std::string& value) {
  return read_xattr(value, [&](char* buf, std::size_t size) { return ::fgetxattr(fd, name, buf, size); });
}

int PosixFs::fsetxattr(int fd, const char* name, std::string_view value) {
  return checked(::fsetxattr(fd, name, value.data(), value.size(), 0));
}

int PosixFs::stat(const std::string& path, struct stat& out) { return checked(::stat(path.c_str(), &out)); }
int PosixFs::lstat(const std::string& path, struct stat& out) { return checked(::lstat(path.c_str(), &out)); }

int PosixFs::stat_at(int dir_fd, const std::string&, std::string_view name, struct stat& out, bool follow) {
  // A string_view need not end in NUL, which fstatat requires.
  name_.assign(name);
  return checked(::fstatat(dir_fd, name_.c_str(), &out, follow ? 0 : AT_SYMLINK_NOFOLLOW));
}

long long PosixFs::getxattr_at(int dir_fd, const std::string& dir, std::string_view name, const char* attr,
                               std::string& value) {
  name_.assign(name);
  if (!no_getxattrat_) {
    const long long got = read_xattr(value, [&](char* buf, std::size_t size) -> ssize_t {
      XattrArgs args{reinterpret_cast<std::uint64_t>(buf), static_cast<std::uint32_t>(size), 0};
      return ::syscall(getxattrat_number, dir_fd, name_.c_str(), 0, attr, &args, sizeof args);
    });
    // Every result but ENOSYS is final, a missing attribute included; ENOSYS is remembered so that
    // later calls go straight to the path form.
    if (got != -ENOSYS) return got;
    no_getxattrat_ = true;
  }
  // This gives the same answer only if dir names the directory that dir_fd has open.
  const std::string path = dir + "/" + name_;
  return read_xattr(value, [&](char* buf, std::size_t size) { return ::getxattr(path.c_str(), attr, buf, size); });
}

// A visitor that returns false ends the listing with result 0. After a read error the entries
// already visited stand, and the error is returned.
int PosixFs::list_directory(const std::string& path, const HostDirVisitor& visit) {
  host_io::OwnedFd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid()) return -errno;
  DIR* dir = ::fdopendir(fd.get());
  if (dir == nullptr) return -errno;
  fd.release();  // the stream owns it now
  HostDirEntry entry;
  int result = 0;
  for (;;) {
    // readdir returns null both at the end and on failure; only errno tells them apart, and the
    // visitor may have changed it.
    errno = 0;
    const dirent* d = ::readdir(dir);
    if (d == nullptr) {
      if (errno != 0) result = -errno;
      break;
    }
    const char* name = d->d_name;
    if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
    // One entry object is refilled for each name. Its type can be DT_UNKNOWN on file systems that
    // do not report types.
    entry.name = name;
    entry.type = d->d_type;
    if (!visit(entry)) break;
  }
  ::closedir(dir);
  return result;
}

int PosixFs::mkdir(const std::string& path, unsigned mode) {
  return checked(::mkdir(path.c_str(), static_cast<mode_t>(mode)));
}
int PosixFs::rmdir(const std::string& path) { return checked(::rmdir(path.c_str())); }
int PosixFs::unlink(const std::string& path) { return checked(::unlink(path.c_str())); }

int PosixFs::rename(const std::string& from, const std::string& to, bool replace) {
  if (replace) return checked(::rename(from.c_str(), to.c_str()));
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  // These errors mean that the flag or call is not supported; others, such as EEXIST, are the real
  // answer.
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return -errno;
  // The file system cannot refuse atomically: check first.
  struct stat st;
  // lstat, so that a symbolic link counts as existing even when its target is gone.
  if (::lstat(to.c_str(), &st) == 0) return -EEXIST;
  return checked(::rename(from.c_str(), to.c_str()));
}

int PosixFs::chmod(const std::string& path, unsigned mode) {
  return checked(::chmod(path.c_str(), static_cast<mode_t>(mode)));
}
int PosixFs::utimens(const std::string& path, const struct timespec times[2]) {
  return checked(::utimensat(AT_FDCWD, path.c_str(), times, 0));
}

long long PosixFs::getxattr(const std::string& path, const char* name, std::string& value) {
  return read_xattr(value,
                    [&](char* buf, std::size_t size) { return ::getxattr(path.c_str(), name, buf, size); });
}

int PosixFs::setxattr(const std::string& path, const char* name, std::string_view value) {
  return checked(::setxattr(path.c_str(), name, value.data(), value.size(), 0));
}

int PosixFs::statvfs(const std::string& path, struct statvfs& out) {
  return checked(::statvfs(path.c_str(), &out));
}

int PosixFs::fstatvfs(int fd, struct statvfs& out) { return checked(::fstatvfs(fd, &out)); }

int PosixFs::fs_type(const std::string& path, unsigned long& type) {
  struct statfs info;
  if (::statfs(path.c_str(), &info) != 0) return -errno;
  type = static_cast<unsigned long>(info.f_type);
  return 0;
}

namespace {

// The FAT attribute ioctls work on a descriptor; a directory opens for them too.
int fat_ioctl(const std::string& path, unsigned long request, std::uint32_t& attrs) {
  // O_NONBLOCK keeps a FIFO without a writer from hanging the open, and O_NOCTTY keeps a terminal
  // from becoming the controlling one.
  const host_io::OwnedFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd.valid()) return -errno;
  const int result = checked(::ioctl(fd.get(), request, &attrs));
  return result < 0 ? result : 0;
}

}  // namespace

int PosixFs::fat_attributes(const std::string& path, std::uint32_t& attrs) {
  return fat_ioctl(path, FAT_IOCTL_GET_ATTRIBUTES, attrs);
}

int PosixFs::set_fat_attributes(const std::string& path, std::uint32_t attrs) {
  return fat_ioctl(path, FAT_IOCTL_SET_ATTRIBUTES, attrs);
}

int PosixFs::realpath(const std::string& path, std::string& out) {
  // Given a null buffer, realpath allocates the result, which must be freed here.
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return -errno;
  out = resolved;
  std::free(resolved);
  return 0;
}

int PosixFs::chdir(const std::string& path) { return checked(::chdir(path.c_str())); }

int PosixFs::watch_directory(const std::string& path) {
  if (!notify_fd_.valid()) {
    notify_fd_.reset(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    // A failed init passes -1 to an empty owner, which closes nothing, so errno still holds the
    // reason.
    if (!notify_fd_.valid()) return -errno;
  }
  // IN_ATTRIB for the directory's own mode: a directory that can no longer be read
  // has changed as much as one whose entries changed.
  constexpr std::uint32_t entries_and_self = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                                             IN_MOVE_SELF | IN_ATTRIB | IN_ONLYDIR | IN_EXCL_UNLINK;
  return checked(::inotify_add_watch(notify_fd_.get(), path.c_str(), entries_and_self));
}

// The kernel answers a removal with IN_IGNORED, which take_changes skips; changes queued earlier
// may still arrive under the old number.
void PosixFs::unwatch_directory(int watch) {
  if (notify_fd_.valid() && watch >= 0) ::inotify_rm_watch(notify_fd_.get(), watch);
}

// Appends to out and only ever sets lost to true, so the caller clears both.
void PosixFs::take_changes(std::vector<HostChange>& out, bool& lost) {
  if (!notify_fd_.valid()) return;
  alignas(inotify_event) char buffer[16384];
  for (;;) {
    const ssize_t n = ::read(notify_fd_.get(), buffer, sizeof buffer);
    if (n <= 0) return;  // EAGAIN: nothing more
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      // Advance before the checks below, since a skipped event must still be stepped over. The
      // name's padding is counted in len.
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      // The overflow event has wd -1, so the next line drops it once the loss is noted.
      if ((event->mask & IN_Q_OVERFLOW) != 0) lost = true;
      if ((event->mask & IN_IGNORED) != 0 || event->wd < 0) continue;
      // A change of an entry's own attributes leaves the names of the directory alone.
      if ((event->mask & IN_ATTRIB) != 0 && event->len > 0) continue;
      // An empty name means the watched directory itself changed.
      out.push_back(HostChange{event->wd, event->len > 0 ? std::string(event->name) : std::string()});
    }
    // Room left for the longest event: the read took all there was, and asking again
    // would only hear EAGAIN (a copy makes three changes a file).
    if (static_cast<std::size_t>(n) + sizeof(inotify_event) + NAME_MAX + 1 <= sizeof buffer) return;
  }
}

HostCredentials PosixFs::credentials() {
  HostCredentials who;
  // Effective ids, because the kernel checks file access against those.
  who.uid = ::geteuid();
  who.gid = ::getegid();
  const int count = ::getgroups(0, nullptr);
  if (count > 0) {
    who.groups.resize(static_cast<std::size_t>(count));
    // If the group list grew since it was counted, this call fails and the list is left empty.
    const int got = ::getgroups(count, who.groups.data());
    who.groups.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  }
  return who;
}

int PosixFs::getcwd(std::string& out) {
  char* cwd = ::getcwd(nullptr, 0);
  if (cwd == nullptr) return -errno;
  out = cwd;
  std::free(cwd);
  return 0;
}

}  // namespace corvina::platform
