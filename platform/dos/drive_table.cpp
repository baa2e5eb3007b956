// The drives: their roots, current directories, the current drive, and whether each
// one's medium is there.
#include "platform/dos/drive_table.h"

#include <algorithm>

#include "platform/dos/host_paths.h"

namespace corvina::platform {

void DriveTable::clear() {
  for (Drive& d : drives_) d = Drive{};
}

void DriveTable::map(int drive, std::string root) {
  Drive& d = drives_[drive];
  d.mapped = true;
  d.root = std::move(root);
}

void DriveTable::select(int drive) {
  if (!mapped(drive)) return;
  current_ = drive;
  follow_host_directory();
}

void DriveTable::select_first() {
  current_ = 2;
  for (int d = 0; !drives_[current_].mapped && d < letters; ++d) {
    if (drives_[d].mapped) current_ = d;
  }
  follow_host_directory();
  pin_shown_directories();
}

int DriveTable::slots() const {
  int slots = 5;  // DOS's default LASTDRIVE=E
  for (int d = 0; d < letters; ++d) {
    if (drives_[d].mapped) slots = std::max(slots, d + 1);
  }
  return slots;
}

void DriveTable::change_directory(int drive, std::vector<std::string> host_dirs, std::vector<std::string> dos_dirs) {
  drives_[drive].host_dirs = std::move(host_dirs);
  drives_[drive].dos_dirs = std::move(dos_dirs);
  pin_shown_directories();
  if (drive == current_) follow_host_directory();
}

void DriveTable::enter(int drive, std::vector<std::string> host_dirs, std::vector<std::string> dos_dirs) {
  drives_[drive].host_dirs = std::move(host_dirs);
  drives_[drive].dos_dirs = std::move(dos_dirs);
  current_ = drive;
  pin_shown_directories();
  follow_host_directory();
}

std::string DriveTable::host_path(int drive, const std::vector<std::string>& dirs) const {
  std::string path = drives_[drive].root;
  for (const std::string& d : dirs) {
    if (path.back() != '/') path += '/';
    path += d;
  }
  return path;
}

std::string DriveTable::current_host_directory() const {
  if (!drives_[current_].mapped) return {};
  return host_path(current_, drives_[current_].host_dirs);
}

int DriveTable::check(int drive, Access access) {
  if (!mapped(drive)) return dos_invalid_drive;
  for (;;) {
    struct stat st;
    const int result = gate_.fs().stat(drives_[drive].root, st);
    if (result == 0 && S_ISDIR(st.st_mode) && mount_present(drives_[drive], st)) return 0;
    int code = result == 0 ? dos_drive_not_ready : critical_code(-result, false);
    // A drive whose directory is missing is a drive without its disk; so is one whose
    // root cannot be read at all.
    if (result == -ENOENT || result == -ENOTDIR || result == -EIO) code = dos_drive_not_ready;
    if (code == 0) return ordinary_code(-result, false);
    if (access.quiet || gate_.raise(code, drive, access.writing) != CriticalAction::retry) return code;
  }
}

bool DriveTable::mount_present(Drive& d, const struct stat& root) {
  if (d.root == "/" || (d.probed && !d.mount_point)) return true;
  struct stat parent;
  const bool told = gate_.fs().stat(parent_path(d.root), parent) == 0;
  const bool mounted = told && parent.st_dev != root.st_dev;
  if (!told && d.probed) return true;  // nothing to tell it by now
  if (!d.probed) {
    d.probed = true;
    d.mount_point = mounted;
    return true;
  }
  // The bare folder beneath a mount that went away is not the drive: nothing is read
  // from it or written into it.
  return mounted;
}

void DriveTable::revalidate_current(int drive, Access access) {
  Drive& d = drives_[drive];
  // As a changed diskette puts DOS back at its root.
  bool moved = false;
  while (!d.host_dirs.empty()) {
    struct stat st;
    const HostResult found =
        gate_.call(drive, access, [&] { return gate_.fs().stat(host_path(drive, d.host_dirs), st); });
    if (!found.failed() && S_ISDIR(st.st_mode)) break;
    if (found.failed() && found.value != -ENOENT && found.value != -ENOTDIR) break;
    d.host_dirs.pop_back();
    d.dos_dirs.pop_back();
    moved = true;
  }
  if (moved) {
    pin_shown_directories();
    if (drive == current_) follow_host_directory();
  }
}

void DriveTable::follow_host_directory() {
  if (!drives_[current_].mapped) return;
  // Commands run in the directory shown; a directory the host refuses to enter
  // leaves the process where it was.
  gate_.fs().chdir(host_path(current_, drives_[current_].host_dirs));
}

void DriveTable::pin_shown_directories() {
  // The directory shown on each drive, and those on the way to it: a path from the
  // drive's root (as a search pattern is) goes through them.
  std::vector<std::string> shown;
  for (const Drive& d : drives_) {
    if (!d.mapped) continue;
    std::string path = d.root;
    shown.push_back(path);
    for (const std::string& dir : d.host_dirs) {
      path = child_path(path, dir);
      shown.push_back(path);
    }
  }
  tables_.pin(std::move(shown));
}

const std::string& DriveTable::real_root(int drive) {
  Drive& d = drives_[drive];
  // A root not there now has none yet: nothing can lie in it.
  if (d.real_root.empty() && gate_.fs().realpath(d.root, d.real_root) != 0) d.real_root.clear();
  return d.real_root;
}

bool DriveTable::holds_real_path(const std::string& real) {
  for (int d = 0; d < letters; ++d) {
    std::string_view rest;
    if (drives_[d].mapped && !real_root(d).empty() && path_below(real, drives_[d].real_root, rest)) return true;
  }
  return false;
}

bool DriveTable::is_current_directory(const std::string& host_dir) const {
  for (int d = 0; d < letters; ++d) {
    if (drives_[d].mapped && host_path(d, drives_[d].host_dirs) == host_dir) return true;
  }
  return false;
}

bool DriveTable::holds_current_directory(const std::string& host_dir) const {
  for (int d = 0; d < letters; ++d) {
    if (!drives_[d].mapped) continue;
    std::string_view rest;
    if (path_below(host_path(d, drives_[d].host_dirs), host_dir, rest)) return true;
  }
  return false;
}

}  // namespace corvina::platform
