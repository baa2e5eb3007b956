#pragma once
// A HostFs that passes every call to another one, failing chosen calls the way a
// troubled host would: a drive directory that vanishes, a read-only file system, an
// I/O error on the nth read or write, a disk that fills, no room to create, no
// extended attributes.
#include <cerrno>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/host_api/host_fs.h"

namespace corvina::platform::sim {

class FaultFs : public HostFs {
 public:
  explicit FaultFs(HostFs& inner) : inner_(inner) {}

  // Every path at or below `prefix` fails with `error` (ENOENT: the directory has
  // vanished; ENOMEDIUM or ENXIO: a medium gone). Descriptors already open still work.
  void fail_paths(const std::string& prefix, int error);
  void vanish(const std::string& prefix) { fail_paths(prefix, ENOENT); }
  // Every change at or below `prefix` (empty: everywhere) fails with EROFS.
  void set_read_only(const std::string& prefix = {});
  // The nth read (or write) from now, counting from 1, fails with `error`, and so
  // do the `times - 1` after it.
  void fail_read(int nth, int error = EIO, int times = 1);
  void fail_write(int nth, int error = EIO, int times = 1);
  // The same for directory listings.
  void fail_listing(int nth, int error = EIO, int times = 1);
  // After `bytes` more bytes written the disk is full: the write that crosses the
  // limit stores what fits, later writes fail with ENOSPC. statvfs follows: the free
  // and available blocks are what is left (within what the real disk has).
  void fill_after(long long bytes);
  // statvfs keeps `blocks` of the free blocks for the superuser, as ext4 does: they
  // are free but not available.
  void reserve_blocks(unsigned long long blocks) { reserved_ = blocks; }
  // The figures statvfs gives for every drive in place of the host disk's, which
  // change whenever anything on the machine writes. fill_after and reserve_blocks
  // still apply to them.
  struct DiskFigures {
    unsigned long block_size = 4096;
    unsigned long long blocks = 0;  // in all
    unsigned long long free = 0;    // free and available
  };
  void fix_disk_figures(DiskFigures figures) { fixed_ = figures; fixed_set_ = true; }
  // Every write(2) stores at most `bytes` bytes (0: no limit), as a pipe or a
  // signal can make it do.
  void limit_writes(std::size_t bytes) { write_limit_ = bytes; }
  // Creating a file or directory fails with `error`.
  void fail_create(int error = ENOSPC);
  // Changing a mode fails with `error` (0: no longer), as it does for a file of
  // another owner that may still be written.
  void fail_chmod(int error = EPERM) { chmod_error_ = error; }
  // fdatasync fails with `error` (0: no longer), as a disk that loses a write does.
  void fail_sync(int error = EIO) { sync_error_ = error; }
  // close fails with `error` (0: no longer) after closing the descriptor, as a
  // deferred write error shows itself.
  void fail_close(int error = EIO) { close_error_ = error; }
  // rename fails with `error` (0: no longer); EXDEV makes every folder another file
  // system, as for a move between two disks (a rename within one folder still works).
  void fail_rename(int error = EXDEV) { rename_error_ = error; }
  // The program runs as this user and these groups (its real credentials otherwise):
  // what the layer works out from owners and modes follows them.
  void act_as(HostCredentials who) { acting_ = std::move(who); acting_set_ = true; }
  // Extended attributes are not supported (EOPNOTSUPP).
  void set_without_xattrs(bool on) { no_xattrs_ = on; }
  // Runs before every open, as another program acting at that very moment would.
  void before_open(std::function<void(const std::string& path, int flags)> hook) { before_open_ = std::move(hook); }
  // Drives on other file systems. Paths at or below `prefix` lie on a file system
  // of statfs type `type` (FUSE, FAT, NFS ...), or (set_device) on a device of their
  // own, as a folder that is a mount point: the call again with 0 takes the mount
  // away, the folder beneath shows again.
  void set_fs_type(const std::string& prefix, unsigned long type) { types_.push_back({prefix, type}); }
  void set_device(const std::string& prefix, dev_t device);
  // A date set with either time left out (UTIME_OMIT) is answered as done and not
  // kept, as some FUSE file systems do; with `all`, no date is kept at all.
  void ignore_omitted_times(bool on, bool all = false) { ignore_omitted_ = on; ignore_all_times_ = all; }
  // The FAT attribute byte of every path at or below `prefix`, kept here (the FAT
  // ioctls of a vfat mount); other paths answer ENOTTY.
  void keep_fat_bytes(const std::string& prefix) { fat_prefix_ = prefix; }
  std::map<std::string, std::uint32_t> fat_bytes;  // by path; a file's starts as A, a folder's as D
  // A full disk (fill_after) reports a write that does not fit with `error`, as
  // some FUSE file systems say EPERM.
  void set_full_disk_error(int error) { full_error_ = error; }
  // Names FAT refuses (`:`, `*`, `?` ..., a trailing dot or blank) cannot be made
  // below `prefix`: creating or renaming to one fails with EPERM, as fusefat says.
  void refuse_fat_names(const std::string& prefix) { fat_names_prefix_ = prefix; }
  // Watches report nothing, as on a network mount whose changes are made elsewhere.
  void set_silent_watches(bool on) { silent_watches_ = on; }
  // Removes every fault; the counters stay.
  void clear();

  // What passed through.
  int reads = 0;
  int writes = 0;
  int syncs = 0;     // fdatasync calls
  int listings = 0;  // directory listings

  int open(const std::string& path, int flags, unsigned mode = 0666) override;
  long long read(int fd, void* buffer, std::size_t count) override;
  long long write(int fd, const void* buffer, std::size_t count) override;
  long long seek(int fd, long long offset, int whence) override;
  // The host's own copy, with the faults of writes (a read-only file system, a disk
  // that fills). While a read or write fault is still to come, or writes are cut
  // short, it declines (-EXDEV), so that the caller's reads and writes meet the fault
  // and tell which side failed.
  long long copy_range(int in_fd, int out_fd, std::size_t count) override;
  // copy_range fails with `error` (0: no longer), as a host whose own copy breaks
  // down while reads and writes still work.
  void fail_copy_range(int error = EIO) { copy_range_error_ = error; }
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
  int stat_at(int dir_fd, const std::string& dir, std::string_view name, struct stat& out, bool follow) override;
  long long getxattr_at(int dir_fd, const std::string& dir, std::string_view name, const char* attr,
                        std::string& value) override;
  // The inner file system's batch (on its threads), with the faults of stat_at and
  // getxattr_at applied to each entry.
  void stat_entries(int dir_fd, const std::string& dir, std::span<const std::string_view> names, const char* attr,
                    std::span<HostEntryFacts> out) override;
  int list_directory(const std::string& path, const HostDirVisitor& visit) override;
  int mkdir(const std::string& path, unsigned mode = 0777) override;
  int rmdir(const std::string& path) override;
  int unlink(const std::string& path) override;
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

  int watch_directory(const std::string& path) override;
  void unwatch_directory(int watch) override { inner_.unwatch_directory(watch); }
  void take_changes(std::vector<HostChange>& out, bool& lost) override;
  // stat and lstat give change and modification times in whole seconds, as a file
  // system with a coarse clock keeps them: changes within a second look alike.
  void set_coarse_times(bool on) { coarse_times_ = on; }
  // Watches fail (the file system cannot watch): the layer relies on change times.
  void set_without_watches(bool on) { no_watches_ = on; }
  // The host drops the changes it has not reported yet.
  void lose_changes() { lose_changes_ = true; }

  HostCredentials credentials() override;
  int chdir(const std::string& path) override;
  int getcwd(std::string& out) override;

 private:
  struct Countdown {
    int nth = 0;  // 0: off
    int error = 0;
    int times = 0;
    int seen = 0;
    int fire();   // the error to report for this call, or 0
    bool pending() const { return nth > 0 && seen < nth + times - 1; }  // it fires again
  };
  struct PathFault {
    std::string prefix;
    int error = 0;
  };

  struct PathType {
    std::string prefix;
    unsigned long type = 0;
  };
  struct PathDevice {
    std::string prefix;
    dev_t device = 0;
  };
  int with_device(int result, const std::string& path, struct stat& out) const;
  void room_in(struct statvfs& out) const;
  int path_error(const std::string& path) const;  // a vanished path's error, or 0
  int coarsened(int result, struct stat& out) const;
  int change_error(const std::string& path) const;  // path_error, then EROFS
  int fd_change_error(int fd) const;

  HostFs& inner_;
  std::vector<PathFault> missing_;
  std::vector<std::string> read_only_;
  Countdown read_fault_;
  Countdown write_fault_;
  Countdown list_fault_;
  long long room_ = -1;
  DiskFigures fixed_;
  bool fixed_set_ = false;
  unsigned long long reserved_ = 0;  // bytes left before the disk is full; -1: unlimited
  std::size_t write_limit_ = 0;
  int create_error_ = 0;
  int chmod_error_ = 0;
  int sync_error_ = 0;
  int close_error_ = 0;
  int rename_error_ = 0;
  int copy_range_error_ = 0;
  std::vector<PathType> types_;
  std::vector<PathDevice> devices_;
  bool ignore_omitted_ = false;
  bool ignore_all_times_ = false;
  std::string fat_prefix_;
  std::string fat_names_prefix_;
  bool silent_watches_ = false;
  bool refused_name(const std::string& path) const;
  int full_error_ = ENOSPC;
  bool no_xattrs_ = false;
  bool no_watches_ = false;
  bool coarse_times_ = false;
  bool lose_changes_ = false;
  HostCredentials acting_;
  bool acting_set_ = false;
  std::function<void(const std::string&, int)> before_open_;
  std::map<int, std::string> open_paths_;  // descriptor -> the path it was opened by
};

}  // namespace corvina::platform::sim
