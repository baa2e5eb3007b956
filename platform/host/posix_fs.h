/*
 * Implements the HostFs interface straight over system calls, keeping little between them.
 * Descriptors from open belong to the caller, who passes them to the other calls and closes them;
 * the inotify descriptor alone is owned here. To follow changes, a caller first watches
 * directories and then collects what has queued up; one queue serves all watches, and the watch
 * number tells them apart.
 */
#pragma once
// The real host file system: each call is the POSIX call of the same name.
#include "platform/host/descriptor.h"
#include "platform/host_api/host_fs.h"

namespace corvina::platform {

// Its members have no lock, so calls that use them must not overlap on one object. Destroying it
// closes the inotify instance, which ends its watches.
class PosixFs : public HostFs {
 public:
  PosixFs() = default;
  ~PosixFs() override = default;
  PosixFs(const PosixFs&) = delete;
  PosixFs& operator=(const PosixFs&) = delete;

  // The mode matters only when the call creates the file, and the process's umask is taken from
  // it.
  int open(const std::string& path, int flags, unsigned mode = 0666) override;
  long long read(int fd, void* buffer, std::size_t count) override;
  long long write(int fd, const void* buffer, std::size_t count) override;
  long long seek(int fd, long long offset, int whence) override;
  long long copy_range(int in_fd, int out_fd, std::size_t count) override;
  int close(int fd) override;
  int fstat(int fd, struct stat& out) override;
  int ftruncate(int fd, long long length) override;
  int fdatasync(int fd) override;
  int futimens(int fd, const struct timespec times[2]) override;
  int fchmod(int fd, unsigned mode) override;
  int fchown(int fd, uid_t owner, gid_t group) override;
  long long fgetxattr(int fd, const char* name, std::string& value) override;
  int fsetxattr(int fd, const char* name, std::string_view value) override;

  int stat(const std::string& path, struct stat& out) override;
  int lstat(const std::string& path, struct stat& out) override;
  // Looks name up relative to dir_fd and ignores dir; follow decides whether a symbolic link or
  // its target is described.
  int stat_at(int dir_fd, const std::string& dir, std::string_view name, struct stat& out, bool follow) override;
  long long getxattr_at(int dir_fd, const std::string& dir, std::string_view name, const char* attr,
                        std::string& value) override;
  // On a few threads for a large directory (platform/host/posix_stat_entries.cpp).
  void stat_entries(int dir_fd, const std::string& dir, std::span<const std::string_view> names, const char* attr,
                    std::span<HostEntryFacts> out) override;
  int list_directory(const std::string& path, const HostDirVisitor& visit) override;
  int mkdir(const std::string& path, unsigned mode = 0777) override;
  int rmdir(const std::string& path) override;
  int unlink(const std::string& path) override;
  // With replace false, an existing target gives -EEXIST.
  int rename(const std::string& from, const std::string& to, bool replace) override;
  int chmod(const std::string& path, unsigned mode) override;
  int utimens(const std::string& path, const struct timespec times[2]) override;
  long long getxattr(const std::string& path, const char* name, std::string& value) override;
  int setxattr(const std::string& path, const char* name, std::string_view value) override;
  int statvfs(const std::string& path, struct statvfs& out) override;
  int fstatvfs(int fd, struct statvfs& out) override;
  int fs_type(const std::string& path, unsigned long& type) override;
  int fat_attributes(const std::string& path, std::uint32_t& attrs) override;
  int set_fat_attributes(const std::string& path, std::uint32_t attrs) override;
  int realpath(const std::string& path, std::string& out) override;

  // Returns the watch number that take_changes reports, or a negated errno; a path that is not a
  // directory is refused.
  int watch_directory(const std::string& path) override;
  void unwatch_directory(int watch) override;
  void take_changes(std::vector<HostChange>& out, bool& lost) override;

  HostCredentials credentials() override;
  // Moves the whole process, so relative paths change meaning on every thread.
  int chdir(const std::string& path) override;
  int getcwd(std::string& out) override;

 private:
  host_io::OwnedFd notify_fd_;  // the inotify instance, made at the first watch
  // Set on the first ENOSYS, here or in stat_entries, and not cleared again.
  bool no_getxattrat_ = false;  // the kernel lacks getxattrat: the path form serves
  std::string name_;  // the NUL-terminated name of the entry of the last *_at call
};

}  // namespace corvina::platform
