// Drives, current directories and the critical-error vector.
#include "platform/dos/dos.h"

#include <algorithm>
#include <cctype>

#include "platform/dos/dos_state.h"
#include "platform/dos/host_paths.h"
#include "platform/host_api/host_parts.h"

namespace corvina::platform {

namespace {

// The handler in force while the program has installed none: a critical condition
// fails the call, as the "Fail" answer to DOS's own prompt would. The layer itself
// never asks the user anything.
CriticalAction answer_fail(const CriticalError&) { return CriticalAction::fail; }

}  // namespace

// --- drive map ---------------------------------------------------------------

DriveMap parse_drive_map(const char* setting, const char* home) {
  const std::string home_dir = home != nullptr ? without_trailing_slashes(home) : std::string();
  auto expand = [&](std::string path) -> std::string {
    if (path.front() == '~' && (path.size() == 1 || path[1] == '/')) {
      if (home_dir.empty()) return {};
      path = home_dir + path.substr(1);
    }
    return without_trailing_slashes(path);
  };
  DriveMap map;
  std::string_view text = setting != nullptr ? setting : "";
  while (!text.empty()) {
    const std::size_t semicolon = text.find(';');
    const std::string_view pair = text.substr(0, semicolon);
    text = semicolon == std::string_view::npos ? std::string_view{} : text.substr(semicolon + 1);
    if (pair.size() < 3 || pair[1] != '=') continue;
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(pair[0])));
    if (letter < 'A' || letter > 'Z') continue;
    const std::string path = expand(std::string(pair.substr(2)));
    if (path.empty()) continue;
    const bool taken = std::any_of(map.begin(), map.end(), [&](const DriveMapping& m) { return m.letter == letter; });
    if (!taken) map.push_back({letter, path});
  }
  if (map.empty()) {
    map.push_back({'C', "/"});
    if (!home_dir.empty() && home_dir != "/") map.push_back({'D', home_dir});
  }
  return map;
}

// --- state ---------------------------------------------------------------------

std::string Located::path() const {
  if (root) return dir;
  return child_path(dir, host_name);
}

int HostResult::error(bool final_entry) const {
  return critical != 0 ? critical : ordinary_code(static_cast<int>(-value), final_entry);
}

Dos::State::State(Dos& owner) : dos(owner), fs(owner.host_.fs), user(fs.credentials()) {
  cache.on_leave = [this](DirTable& table) { stop_watching(table); };
}

bool Dos::State::fail(int code) {
  dos.extended_ = extended_error_for(code);
  dos.last_error_ = code;
  return false;
}

CriticalAction Dos::State::raise(int code, int drive, bool writing) {
  dos.extended_ = extended_error_for(code);
  CriticalError error;
  error.writing = writing;
  error.drive = drive;
  error.error = static_cast<std::uint16_t>(code);
  return dos.critical_(error);
}

std::string Dos::State::host_path(int drive, const std::vector<std::string>& dirs) const {
  std::string path = drives[drive].root;
  for (const std::string& d : dirs) {
    if (path.back() != '/') path += '/';
    path += d;
  }
  return path;
}

int Dos::State::check_drive(int drive, Access access) {
  if (drive < 0 || drive >= drive_letters || !drives[drive].mapped) return dos_invalid_drive;
  for (;;) {
    struct stat st;
    const int result = fs.stat(drives[drive].root, st);
    if (result == 0 && S_ISDIR(st.st_mode) && mount_present(drives[drive], st)) return 0;
    int code = result == 0 ? dos_drive_not_ready : critical_code(-result, false);
    // A drive whose directory is missing is a drive without its disk; so is one whose
    // root cannot be read at all.
    if (result == -ENOENT || result == -ENOTDIR || result == -EIO) code = dos_drive_not_ready;
    if (code == 0) return ordinary_code(-result, false);
    if (access.quiet || raise(code, drive, access.writing) != CriticalAction::retry) return code;
  }
}

bool Dos::State::mount_present(DriveState& d, const struct stat& root) {
  if (d.root == "/" || (d.probed && !d.mount_point)) return true;
  struct stat parent;
  const bool told = fs.stat(parent_path(d.root), parent) == 0;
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

void Dos::State::revalidate_current(int drive, Access access) {
  DriveState& d = drives[drive];
  // A current directory removed behind the program's back gives way to the nearest
  // ancestor still there, as a changed diskette puts DOS back at its root.
  bool moved = false;
  while (!d.host_dirs.empty()) {
    struct stat st;
    const HostResult found = host(drive, access, [&] { return fs.stat(host_path(drive, d.host_dirs), st); });
    if (!found.failed() && S_ISDIR(st.st_mode)) break;
    if (found.failed() && found.value != -ENOENT && found.value != -ENOTDIR) break;
    d.host_dirs.pop_back();
    d.dos_dirs.pop_back();
    moved = true;
  }
  if (moved) {
    pin_shown_directories();
    if (drive == current) follow_host_directory();
  }
}

void Dos::State::follow_host_directory() {
  if (!drives[current].mapped) return;
  // Commands run in the directory shown; a directory the host refuses to enter
  // leaves the process where it was.
  fs.chdir(host_path(current, drives[current].host_dirs));
}

void Dos::State::pin_shown_directories() {
  // The directory shown on each drive, and those on the way to it: a path from the
  // drive's root (as a search pattern is) goes through them.
  std::vector<std::string> shown;
  for (int d = 0; d < drive_letters; ++d) {
    if (!drives[d].mapped) continue;
    std::string path = drives[d].root;
    shown.push_back(path);
    for (const std::string& dir : drives[d].host_dirs) {
      path = child_path(path, dir);
      shown.push_back(path);
    }
  }
  cache.pin(std::move(shown));
}

bool Dos::State::is_current_directory(const std::string& host_dir) const {
  for (int d = 0; d < drive_letters; ++d) {
    if (drives[d].mapped && host_path(d, drives[d].host_dirs) == host_dir) return true;
  }
  return false;
}

bool Dos::State::holds_current_directory(const std::string& host_dir) const {
  for (int d = 0; d < drive_letters; ++d) {
    if (!drives[d].mapped) continue;
    std::string_view rest;
    if (path_below(host_path(d, drives[d].host_dirs), host_dir, rest)) return true;
  }
  return false;
}

// --- the public calls ------------------------------------------------------------

Dos::Dos(HostParts& host, int& last_error)
    : host_(host), last_error_(last_error), state_(std::make_unique<State>(*this)), critical_(&answer_fail) {}

Dos::~Dos() {
  for (HandleState& h : state_->handles) {
    if (h.fd >= 0) state_->fs.close(h.fd);
    // A copy left unfinished leaves no temporary file.
    if (!h.temp_path.empty()) state_->remove_temporary(h);
  }
  state_->close_entry_dir();
  state_->cache.clear();
}

void Dos::configure(const DriveMap& drives, const std::string& host_cwd) {
  State& s = *state_;
  std::string process_dir;
  s.fs.getcwd(process_dir);
  for (DriveState& d : s.drives) d = DriveState{};
  s.close_entry_dir();
  s.cache.clear();
  s.searches.clear();
  s.user = s.fs.credentials();
  for (const DriveMapping& m : drives) {
    const int letter = std::toupper(static_cast<unsigned char>(m.letter));
    if (letter < 'A' || letter > 'Z' || m.host_root.empty()) continue;
    DriveState& d = s.drives[letter - 'A'];
    if (d.mapped) continue;
    d.mapped = true;
    d.root = lexically_normal(m.host_root.front() == '/' ? m.host_root : process_dir + "/" + m.host_root);
  }
  if (!enter_host_directory(host_cwd)) {
    // Outside every drive: the root of C, else of the first drive.
    s.current = 2;
    for (int d = 0; !s.drives[s.current].mapped && d < drive_letters; ++d) {
      if (s.drives[d].mapped) s.current = d;
    }
    s.follow_host_directory();
  }
  s.pin_shown_directories();
}

void Dos::set_version(std::uint8_t major, std::uint8_t minor) {
  version_major_ = major;
  version_minor_ = minor;
}

int Dos::current_drive() const { return state_->current; }

int Dos::select_drive(int drive) {
  State& s = *state_;
  if (drive >= 0 && drive < drive_letters && s.drives[drive].mapped) {
    s.current = drive;
    s.follow_host_directory();
  }
  int slots = 5;  // DOS's default LASTDRIVE=E
  for (int d = 0; d < drive_letters; ++d) {
    if (s.drives[d].mapped) slots = std::max(slots, d + 1);
  }
  return slots;
}

bool Dos::current_directory(int drive, std::string& out) {
  State& s = *state_;
  const int d = drive == 0 ? s.current : drive - 1;
  if (int error = s.check_drive(d, {})) return s.fail(error);
  s.revalidate_current(d, {});
  out = join_dos(s.drives[d].dos_dirs);
  return true;
}

bool Dos::change_directory(std::string_view path) {
  State& s = *state_;
  if (path.empty()) return s.fail(dos_path_not_found);
  Located loc;
  if (int error = s.locate_entry(path, loc, {}, dos_path_not_found, false)) return s.fail(error);
  if (!loc.exists() || loc.stat_result != 0 || !S_ISDIR(loc.st.st_mode)) return s.fail(dos_path_not_found);
  if (!loc.root) {
    loc.host_dirs.push_back(loc.host_name);
    loc.dos_dirs.push_back(dos_text(loc.name));
  }
  if (join_dos(loc.dos_dirs).size() > max_directory_length) return s.fail(dos_path_not_found);
  DriveState& d = s.drives[loc.drive];
  d.host_dirs = std::move(loc.host_dirs);
  d.dos_dirs = std::move(loc.dos_dirs);
  s.pin_shown_directories();
  if (loc.drive == s.current) s.follow_host_directory();
  return true;
}

void Dos::set_critical_vector(CriticalHandler handler) { critical_ = handler != nullptr ? handler : &answer_fail; }

std::string Dos::host_current_directory() const {
  const State& s = *state_;
  if (!s.drives[s.current].mapped) return {};
  return s.host_path(s.current, s.drives[s.current].host_dirs);
}

bool Dos::host_name(std::string_view path, std::string& out) {
  State& s = *state_;
  Located loc;
  constexpr Access quietly{false, true};
  if (int error = s.locate_entry(path, loc, quietly, dos_file_not_found, true)) return s.fail(error);
  if (loc.root || !s.same_as_listed(loc)) return s.fail(dos_file_not_found);
  out = loc.host_name;
  return true;
}

bool Dos::enter_host_directory(const std::string& host_path) {
  State& s = *state_;
  int drive = 0;
  std::vector<std::string> host_dirs;
  std::vector<std::string> dos_dirs;
  if (host_path.empty() || !s.express(host_path, drive, host_dirs, dos_dirs)) return false;
  s.drives[drive].host_dirs = std::move(host_dirs);
  s.drives[drive].dos_dirs = std::move(dos_dirs);
  s.current = drive;
  s.pin_shown_directories();
  s.follow_host_directory();
  return true;
}

bool Dos::dos_directory_of(const std::string& host_path, std::string& out) {
  State& s = *state_;
  int drive = 0;
  std::vector<std::string> host_dirs;
  std::vector<std::string> dos_dirs;
  bool whole = false;
  if (host_path.empty() || !s.express(host_path, drive, host_dirs, dos_dirs, &whole) || !whole) return false;
  out = std::string(1, static_cast<char>('A' + drive)) + ":\\" + join_dos(dos_dirs);
  return true;
}

}  // namespace corvina::platform
