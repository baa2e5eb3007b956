#include "platform/host/posix_fs.h"

#include <dirent.h>
#include <fcntl.h>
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

// getxattrat(2), relative to a directory descriptor (Linux 6.13 and later), saves
// the path walk of getxattr for every entry of a listing.
#ifdef SYS_getxattrat
constexpr long getxattrat_number = SYS_getxattrat;
#else
constexpr long getxattrat_number = 464;
#endif
struct xattr_args {
  std::uint64_t value;
  std::uint32_t size;
  std::uint32_t flags;
};

// The result of a call that reports failure as -1 with errno.
long long checked(long long result) { return result < 0 ? -static_cast<long long>(errno) : result; }
int checked(int result) { return result < 0 ? -errno : result; }

// Reads an extended attribute through `get` (path or descriptor form), growing the
// buffer when the value is longer than expected.
template <typename Get>
long long read_xattr(std::string& value, Get get) {
  char small[256];
  ssize_t n = get(small, sizeof small);
  if (n >= 0) {
    value.assign(small, static_cast<std::size_t>(n));
    return n;
  }
  while (errno == ERANGE) {
    ssize_t size = get(nullptr, 0);
    if (size < 0) break;
    value.resize(static_cast<std::size_t>(size));
    n = get(value.data(), value.size());
    if (n >= 0) {
      value.resize(static_cast<std::size_t>(n));
      return n;
    }
  }
  return -static_cast<long long>(errno);
}

}  // namespace

int PosixFs::open(const std::string& path, int flags, unsigned mode) {
  return checked(::open(path.c_str(), flags | O_CLOEXEC, static_cast<mode_t>(mode)));
}

long long PosixFs::read(int fd, void* buffer, std::size_t count) {
  for (;;) {
    ssize_t n = ::read(fd, buffer, count);
    if (n >= 0 || errno != EINTR) return checked(static_cast<long long>(n));
  }
}

long long PosixFs::write(int fd, const void* buffer, std::size_t count) {
  for (;;) {
    ssize_t n = ::write(fd, buffer, count);
    if (n >= 0 || errno != EINTR) return checked(static_cast<long long>(n));
  }
}

long long PosixFs::seek(int fd, long long offset, int whence) {
  return checked(static_cast<long long>(::lseek(fd, static_cast<off_t>(offset), whence)));
}

int PosixFs::close(int fd) { return checked(::close(fd)); }
int PosixFs::fstat(int fd, struct stat& out) { return checked(::fstat(fd, &out)); }
int PosixFs::ftruncate(int fd, long long length) {
  return checked(::ftruncate(fd, static_cast<off_t>(length)));
}
int PosixFs::fdatasync(int fd) { return checked(::fdatasync(fd)); }
int PosixFs::futimens(int fd, const struct timespec times[2]) { return checked(::futimens(fd, times)); }
int PosixFs::fchmod(int fd, unsigned mode) { return checked(::fchmod(fd, static_cast<mode_t>(mode))); }

long long PosixFs::fgetxattr(int fd, const char* name, std::string& value) {
  return read_xattr(value, [&](char* buf, std::size_t size) { return ::fgetxattr(fd, name, buf, size); });
}

int PosixFs::fsetxattr(int fd, const char* name, std::string_view value) {
  return checked(::fsetxattr(fd, name, value.data(), value.size(), 0));
}

int PosixFs::stat(const std::string& path, struct stat& out) { return checked(::stat(path.c_str(), &out)); }
int PosixFs::lstat(const std::string& path, struct stat& out) { return checked(::lstat(path.c_str(), &out)); }

int PosixFs::list_directory(const std::string& path, const HostListing& how, const HostDirVisitor& visit) {
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -errno;
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    int error = errno;
    ::close(fd);
    return -error;
  }
  HostDirEntry entry;
  char value[256];
  std::string entry_path;  // for the path form of getxattr
  int result = 0;
  for (;;) {
    errno = 0;
    const dirent* d = ::readdir(dir);
    if (d == nullptr) {
      if (errno != 0) result = -errno;
      break;
    }
    const char* name = d->d_name;
    if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
    entry.name = name;
    entry.is_link = d->d_type == DT_LNK;
    entry.stat_result = 0;
    entry.xattr_read = false;
    entry.xattr_result = -ENODATA;
    entry.xattr = {};
    if (how.with_stat || d->d_type == DT_UNKNOWN) {
      if (::fstatat(fd, name, &entry.st, 0) != 0) {
        entry.stat_result = -errno;
        // A dangling link: report the link itself.
        if (::fstatat(fd, name, &entry.st, AT_SYMLINK_NOFOLLOW) == 0) {
          entry.is_link = S_ISLNK(entry.st.st_mode);
        }
      } else if (d->d_type == DT_UNKNOWN) {
        struct stat own;
        entry.is_link = ::fstatat(fd, name, &own, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(own.st_mode);
      }
    }
    const bool plain = entry.stat_result == 0 && (S_ISREG(entry.st.st_mode) || S_ISDIR(entry.st.st_mode));
    if (how.xattr_name != nullptr && how.with_stat && plain && (!how.xattr_wanted || how.xattr_wanted(entry))) {
      ssize_t n = -1;
      if (!no_getxattrat_) {
        xattr_args args{reinterpret_cast<std::uint64_t>(value), sizeof value, 0};
        n = ::syscall(getxattrat_number, fd, name, 0, how.xattr_name, &args, sizeof args);
        if (n < 0 && errno == ENOSYS) no_getxattrat_ = true;
      }
      if (no_getxattrat_) {
        entry_path.assign(path).append("/").append(name);
        n = ::getxattr(entry_path.c_str(), how.xattr_name, value, sizeof value);
      }
      entry.xattr_read = true;
      entry.xattr_result = n < 0 ? -static_cast<long long>(errno) : n;
      if (n > 0) entry.xattr = std::string_view(value, static_cast<std::size_t>(n));
    }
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
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return -errno;
  // The file system cannot refuse atomically: check first.
  struct stat st;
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

int PosixFs::realpath(const std::string& path, std::string& out) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return -errno;
  out = resolved;
  std::free(resolved);
  return 0;
}

int PosixFs::chdir(const std::string& path) { return checked(::chdir(path.c_str())); }

int PosixFs::getcwd(std::string& out) {
  char* cwd = ::getcwd(nullptr, 0);
  if (cwd == nullptr) return -errno;
  out = cwd;
  std::free(cwd);
  return 0;
}

}  // namespace corvina::platform
