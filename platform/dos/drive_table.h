#pragma once
// The drive letters the DOS services know: the host directory that is each mapped
// drive's root, its current directory (as host names and as the DOS names shown for
// them), the current drive, and whether a drive's medium is there.
#include <sys/stat.h>

#include <array>
#include <string>
#include <vector>

#include "platform/dos/dir_tables.h"
#include "platform/dos/host_gate.h"

namespace corvina::platform {

class DriveTable {
 public:
  static constexpr int letters = 26;
  static constexpr std::size_t max_directory_length = 63;

  // `tables` keeps the tables of the directories shown on the drives.
  DriveTable(const HostGate& gate, DirTables& tables) : gate_(gate), tables_(tables) {}

  // Forgets every drive; map() then gives a letter (0 = A) its absolute root.
  void clear();
  void map(int drive, std::string root);

  // Whether `drive` (0 = A) is a letter that is mapped.
  bool mapped(int drive) const { return drive >= 0 && drive < letters && drives_[drive].mapped; }
  const std::string& root(int drive) const { return drives_[drive].root; }
  int current() const { return current_; }
  // Makes a mapped drive current; the host process follows into its directory.
  void select(int drive);
  // The current drive of a configuration that could not start in its directory: C,
  // else the first mapped drive, at its current directory (the root after clear()).
  void select_first();
  // The number of drive slots DOS reports: at least E, up to the last mapped drive.
  int slots() const;

  // The current directory of a drive, from its root.
  const std::vector<std::string>& host_dirs(int drive) const { return drives_[drive].host_dirs; }
  const std::vector<std::string>& dos_dirs(int drive) const { return drives_[drive].dos_dirs; }
  void change_directory(int drive, std::vector<std::string> host_dirs, std::vector<std::string> dos_dirs);
  // change_directory(), and the drive becomes the current one.
  void enter(int drive, std::vector<std::string> host_dirs, std::vector<std::string> dos_dirs);
  // The host path of `dirs` below the drive's root, and of the current directory of
  // the current drive (empty when that is not mapped).
  std::string host_path(int drive, const std::vector<std::string>& dirs) const;
  std::string current_host_directory() const;

  // 0 when the drive is mapped and its root there, else 15 (invalid drive) or the
  // critical code the handler did not retry.
  int check(int drive, Access access);
  // Whether each call checks the drive: it is on a mount, which may go away.
  bool checked_at_every_call(int drive) const { return !drives_[drive].probed || drives_[drive].mount_point; }
  // A current directory removed behind the program's back gives way to the nearest
  // ancestor still there.
  void revalidate_current(int drive, Access access);

  // The drive's root with its links followed, worked out once it is there; empty
  // while it is not.
  const std::string& real_root(int drive);
  // Whether a host path with its links followed lies in a mapped drive.
  bool holds_real_path(const std::string& real);

  bool is_current_directory(const std::string& host_dir) const;
  bool holds_current_directory(const std::string& host_dir) const;

 private:
  struct Drive {
    bool mapped = false;
    std::string root;                    // absolute host directory, no trailing slash ("/" alone)
    std::vector<std::string> host_dirs;  // the current directory below the root: host names
    std::vector<std::string> dos_dirs;   // and the DOS names shown for them
    std::string real_root;               // the root with its links followed, once known
    // Whether the root was a mount point (its device not its parent's) when the drive
    // was first found in place: a mount point that is one no longer has lost its medium.
    bool probed = false;
    bool mount_point = false;
  };
  // False when the drive's root was a mount point and is none now; `root` is its stat.
  bool mount_present(Drive& d, const struct stat& root);
  void follow_host_directory();
  void pin_shown_directories();

  const HostGate& gate_;
  DirTables& tables_;
  std::array<Drive, letters> drives_;
  int current_ = 2;  // C
};

}  // namespace corvina::platform
