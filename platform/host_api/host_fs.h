#pragma once
// The seam between the DOS services and the host file system. Every call returns
// its result (zero, a count, a descriptor) or a negative host errno value; nothing
// throws. The real implementation is platform/host/posix_fs.h; tests wrap it in
// platform/sim/fault_fs.h to inject host failures.
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cerrno>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvina::platform {

// One entry of a directory listing, valid only during the visitor call.
struct HostDirEntry {
  std::string_view name;  // never "." or ".."
  std::uint8_t type = 0;  // DT_REG, DT_DIR, DT_LNK ... as the listing tells; DT_UNKNOWN when it does not
};

// What stat_entries() found of one entry: stat_at with links followed, and for a
// regular file or directory the attribute asked for as getxattr_at gives it.
struct HostEntryFacts {
  int stat_result = -ENOENT;  // 0 or a negative errno
  struct stat st {};
  bool attr_read = false;        // false: not asked for, not a file or directory, or not reached
  long long attr_result = -ENODATA;  // the value's length or a negative errno
  std::string attr_value;
};

// Returns false to end the listing early.
using HostDirVisitor = std::function<bool(const HostDirEntry&)>;

// Who runs the program, as the host's permission checks see them.
struct HostCredentials {
  uid_t uid = 0;
  gid_t gid = 0;
  std::vector<gid_t> groups;  // supplementary groups
};

// A change to a watched directory: an entry made, removed or renamed (`name`), or
// the directory itself removed, renamed or given another mode (`name` empty).
struct HostChange {
  int watch = -1;
  std::string name;
};

class HostFs {
 public:
  virtual ~HostFs() = default;

  // Descriptors. `flags` and `mode` are those of open(2).
  virtual int open(const std::string& path, int flags, unsigned mode = 0666) = 0;
  virtual long long read(int fd, void* buffer, std::size_t count) = 0;
  // One write(2): may store fewer bytes than asked.
  virtual long long write(int fd, const void* buffer, std::size_t count) = 0;
  virtual long long seek(int fd, long long offset, int whence) = 0;
  // The host's own copy of up to `count` bytes from `in_fd` to `out_fd` at their
  // positions, without the data passing through the program (copy_file_range): the
  // bytes copied, 0 at the end of `in_fd`, or a negative errno. An error tells
  // neither which side failed nor that nothing can be copied: the caller copies with
  // read and write instead. Hosts without it give -ENOSYS.
  virtual long long copy_range(int in_fd, int out_fd, std::size_t count) {
    (void)in_fd;
    (void)out_fd;
    (void)count;
    return -ENOSYS;
  }
  virtual int close(int fd) = 0;
  virtual int fstat(int fd, struct stat& out) = 0;
  virtual int ftruncate(int fd, long long length) = 0;
  virtual int fdatasync(int fd) = 0;
  virtual int futimens(int fd, const struct timespec times[2]) = 0;
  virtual int fchmod(int fd, unsigned mode) = 0;
  // fchown(2); -1 leaves that id as it is. Hosts without owners give -ENOSYS.
  virtual int fchown(int fd, uid_t owner, gid_t group) {
    (void)fd;
    (void)owner;
    (void)group;
    return -ENOSYS;
  }
  virtual long long fgetxattr(int fd, const char* name, std::string& value) = 0;
  virtual int fsetxattr(int fd, const char* name, std::string_view value) = 0;

  // Paths.
  virtual int stat(const std::string& path, struct stat& out) = 0;
  virtual int lstat(const std::string& path, struct stat& out) = 0;
  // Entries of a directory opened with open(path, O_RDONLY | O_DIRECTORY), named
  // relative to it, which spares the walk of the whole path for each; `dir` is the
  // directory's path. `follow` false: the link itself.
  virtual int stat_at(int dir_fd, const std::string& dir, std::string_view name, struct stat& out, bool follow) = 0;
  virtual long long getxattr_at(int dir_fd, const std::string& dir, std::string_view name, const char* attr,
                                std::string& value) = 0;
  // stat_at (links followed) of each of `names` in the open directory `dir_fd`, and
  // getxattr_at of `attr` (null: none) for those that are regular files or
  // directories, into `out` (as many as `names`). A host may make the calls on
  // several threads at once and may stop after a failure other than ENOENT, leaving
  // the entries after it unread (stat_result -EAGAIN); this one makes them one after
  // another through stat_at and getxattr_at.
  virtual void stat_entries(int dir_fd, const std::string& dir, std::span<const std::string_view> names,
                            const char* attr, std::span<HostEntryFacts> out) {
    for (std::size_t i = 0; i < names.size() && i < out.size(); ++i) {
      HostEntryFacts& f = out[i];
      f.stat_result = stat_at(dir_fd, dir, names[i], f.st, true);
      f.attr_read = attr != nullptr && f.stat_result == 0 && (S_ISREG(f.st.st_mode) || S_ISDIR(f.st.st_mode));
      if (f.attr_read) f.attr_result = getxattr_at(dir_fd, dir, names[i], attr, f.attr_value);
    }
  }
  // Visits every entry but "." and "..": names and types only, nothing is stat'ed.
  virtual int list_directory(const std::string& path, const HostDirVisitor& visit) = 0;
  virtual int mkdir(const std::string& path, unsigned mode = 0777) = 0;
  virtual int rmdir(const std::string& path) = 0;
  virtual int unlink(const std::string& path) = 0;
  // With `replace` false an existing target fails with -EEXIST, atomically where the
  // host allows it.
  virtual int rename(const std::string& from, const std::string& to, bool replace) = 0;
  virtual int chmod(const std::string& path, unsigned mode) = 0;
  virtual int utimens(const std::string& path, const struct timespec times[2]) = 0;
  // Returns the value's length; -ENODATA when the attribute is absent, -ENOTSUP
  // (EOPNOTSUPP) where the file system has no extended attributes.
  virtual long long getxattr(const std::string& path, const char* name, std::string& value) = 0;
  virtual int setxattr(const std::string& path, const char* name, std::string_view value) = 0;
  virtual int statvfs(const std::string& path, struct statvfs& out) = 0;
  virtual int fstatvfs(int fd, struct statvfs& out) {
    (void)fd;
    (void)out;
    return -ENOSYS;
  }
  // What kind of file system holds `path`: statfs(2)'s f_type.
  virtual int fs_type(const std::string& path, unsigned long& type) {
    (void)path;
    (void)type;
    return -ENOSYS;
  }
  // The attribute byte a FAT file system keeps for `path` (FAT_IOCTL_GET_ATTRIBUTES
  // and FAT_IOCTL_SET_ATTRIBUTES); -ENOTTY where the file system has no such byte.
  virtual int fat_attributes(const std::string& path, std::uint32_t& attrs) {
    (void)path;
    (void)attrs;
    return -ENOTTY;
  }
  virtual int set_fat_attributes(const std::string& path, std::uint32_t attrs) {
    (void)path;
    (void)attrs;
    return -ENOTTY;
  }
  virtual int realpath(const std::string& path, std::string& out) = 0;

  // Directory watches. watch_directory gives an id, or a negative errno where the
  // file system cannot watch (the caller then relies on change times). take_changes
  // appends what happened to watched directories since the last call, without
  // waiting; `lost` is set when the host dropped changes (any watched directory may
  // have changed).
  virtual int watch_directory(const std::string& path) = 0;
  virtual void unwatch_directory(int watch) = 0;
  virtual void take_changes(std::vector<HostChange>& out, bool& lost) = 0;

  // The effective user and groups of the process.
  virtual HostCredentials credentials() = 0;

  // The host process's working directory.
  virtual int chdir(const std::string& path) = 0;
  virtual int getcwd(std::string& out) = 0;
};

}  // namespace corvina::platform
