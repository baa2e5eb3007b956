// Drives, current directories, path resolution and the critical-error vector.
#include "platform/dos.h"

#include <algorithm>
#include <cctype>

#include "platform/dos_state.h"
#include "platform/machine.h"

namespace corvina::platform {

namespace {

// The handler in force while the program has installed none: a critical condition
// fails the call, as the "Fail" answer to DOS's own prompt would. The layer itself
// never asks the user anything.
CriticalAction answer_fail(const CriticalError&) { return CriticalAction::fail; }

// A lone "/" keeps its slash, so the root does not turn into an empty path.
std::string without_trailing_slashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Folds ".", ".." and repeated slashes out of an absolute host path.
std::string lexically_normal(std::string_view path) {
  // The parts act as a stack of views into `path`: "/a/./b//../c" pushes a and b, drops b at "..",
  // pushes c and gives "/a/c". A ".." with nothing left to drop is ignored, as at the host's root.
  std::vector<std::string_view> parts;
  std::size_t i = 0;
  while (i < path.size()) {
    const std::size_t slash = path.find('/', i);
    const std::size_t end = slash == std::string_view::npos ? path.size() : slash;
    const std::string_view part = path.substr(i, end - i);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = end + 1;
  }
  std::string out;
  for (std::string_view part : parts) out.append("/").append(part);
  return out.empty() ? "/" : out;
}

// The rest of `path` below `root` ("" for the root itself), or false when `path` is
// not at or below it.
bool below(const std::string& path, const std::string& root, std::string_view& rest) {
  // The root ends in a slash itself, so the test further down for a slash right after the prefix
  // would reject "/data".
  if (root == "/") {
    rest = std::string_view(path).substr(1);
    return path.front() == '/';
  }
  if (path.compare(0, root.size(), root) != 0) return false;
  if (path.size() == root.size()) {
    rest = {};
    return true;
  }
  // Without this test "/database" would count as lying below "/data". The view handed back in
  // `rest` points into `path`, so it must not outlive that string.
  if (path[root.size()] != '/') return false;
  rest = std::string_view(path).substr(root.size() + 1);
  return true;
}

// No leading backslash is written, and the root of a drive gives an empty string, the form
// current_directory hands out.
std::string join_dos(const std::vector<std::string>& dirs) {
  std::string out;
  for (const std::string& d : dirs) {
    if (!out.empty()) out += '\\';
    out += d;
  }
  return out;
}

}  // namespace

// --- drive map ---------------------------------------------------------------

DriveMap parse_drive_map(const char* setting, const char* home) {
  const std::string home_dir = home != nullptr ? without_trailing_slashes(home) : std::string();
  // Only "~" alone or before a slash stands for the home directory; "~x" stays as written. With no
  // home known the result is empty and the pair is skipped. The path must not be empty, which the
  // length check on the pair ensures.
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
    // The shortest pair is a letter, "=" and one character of path. Malformed pairs are passed
    // over without an error, and the rest of the setting still counts.
    if (pair.size() < 3 || pair[1] != '=') continue;
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(pair[0])));
    if (letter < 'A' || letter > 'Z') continue;
    const std::string path = expand(std::string(pair.substr(2)));
    if (path.empty()) continue;
    // The first mapping of a letter wins: "C=/a;c=/b" leaves C at /a.
    const bool taken = std::any_of(map.begin(), map.end(), [&](const DriveMapping& m) { return m.letter == letter; });
    if (!taken) map.push_back({letter, path});
  }
  // This also covers a setting in which no pair was usable. D is left out when home is the host
  // root, since it would only repeat C.
  if (map.empty()) {
    map.push_back({'C', "/"});
    if (!home_dir.empty() && home_dir != "/") map.push_back({'D', home_dir});
  }
  return map;
}

// --- state ---------------------------------------------------------------------

std::string Located::path() const {
  if (root) return dir;
  return dir == "/" ? "/" + host_name : dir + "/" + host_name;
}

Dos::State::State(Dos& owner) : dos(owner), fs(owner.machine_.host.fs) {}

// Returns false so that a public call can record the error and leave in one statement, "return
// s.fail(code)".
bool Dos::State::fail(int code) {
  dos.extended_ = extended_error_for(code);
  dos.machine_.runtime.set_last_error(code);
  return false;
}

// The extended error is stored before the handler runs, so it is already in place during the
// handler. The handler's answer goes back to the caller, which does the retrying.
CriticalAction Dos::State::raise(int code, int drive, bool writing) {
  dos.extended_ = extended_error_for(code);
  CriticalError error;
  error.writing = writing;
  error.drive = drive;
  error.error = static_cast<std::uint16_t>(code);
  return dos.critical_(error);
}

// Host calls report errors as negative errno values, hence the minus sign. A critical code already
// settled for the call takes precedence over the translated one.
int Dos::State::failure(long long result, int critical, bool final_entry) {
  return critical != 0 ? critical : ordinary_code(static_cast<int>(-result), final_entry);
}

// A root of "/" already ends in a slash, so none is added there: it gives "/a", while a root of
// "/data" gives "/data/a".
std::string Dos::State::host_path(int drive, const std::vector<std::string>& dirs) const {
  std::string path = drives[drive].root;
  for (const std::string& d : dirs) {
    if (path.back() != '/') path += '/';
    path += d;
  }
  return path;
}

int Dos::State::check_drive(int drive, Access access) {
  // `drive` counts from 0 for A. The range test comes first because the number is used as an
  // index.
  if (drive < 0 || drive >= drive_letters || !drives[drive].mapped) return dos_invalid_drive;
  for (;;) {
    struct stat st;
    const int result = fs.stat(drives[drive].root, st);
    if (result == 0 && S_ISDIR(st.st_mode)) return 0;
    int code = result == 0 ? dos_drive_not_ready : critical_code(-result, false);
    // A drive whose directory is missing is a drive without its disk.
    if (result == -ENOENT || result == -ENOTDIR) code = dos_drive_not_ready;
    // Zero means that the condition is not a critical one, so the handler is not asked and the
    // plain error code is returned.
    if (code == 0) return ordinary_code(-result, false);
    // Only a retry goes round the loop and looks at the drive again; other answers end with the
    // code. A quiet access returns it without calling the handler.
    if (access.quiet || raise(code, drive, access.writing) != CriticalAction::retry) return code;
  }
}

void Dos::State::revalidate_current(int drive) {
  DriveState& d = drives[drive];
  // A current directory removed behind the program's back gives way to the nearest
  // ancestor still there, as a changed diskette puts DOS back at its root.
  bool moved = false;
  while (!d.host_dirs.empty()) {
    struct stat st;
    const int result = fs.stat(host_path(drive, d.host_dirs), st);
    if (result == 0 && S_ISDIR(st.st_mode)) break;
    // An error other than a missing path, such as a refused permission, does not show that the
    // directory is gone, so the current directory is kept.
    if (result != 0 && result != -ENOENT && result != -ENOTDIR) break;
    // host_dirs and dos_dirs describe the same levels under two names, so they must shrink
    // together.
    d.host_dirs.pop_back();
    d.dos_dirs.pop_back();
    moved = true;
  }
  if (moved && drive == current) follow_host_directory();
}

void Dos::State::follow_host_directory() {
  if (!drives[current].mapped) return;
  // Commands run in the directory shown; a directory the host refuses to enter
  // leaves the process where it was.
  fs.chdir(host_path(current, drives[current].host_dirs));
}

bool Dos::State::is_current_directory(const std::string& host_dir) const {
  for (int d = 0; d < drive_letters; ++d) {
    if (drives[d].mapped && host_path(d, drives[d].host_dirs) == host_dir) return true;
  }
  return false;
}

// Unlike is_current_directory, this also holds for an ancestor of a drive's current directory:
// with a drive at "/data/a/b", both "/data/a" and "/data/a/b" give true. Unmapped drives are
// skipped.
bool Dos::State::holds_current_directory(const std::string& host_dir) const {
  for (int d = 0; d < drive_letters; ++d) {
    if (!drives[d].mapped) continue;
    const std::string cwd = host_path(d, drives[d].host_dirs);
    std::string_view rest;
    if (below(cwd, host_dir, rest)) return true;
  }
  return false;
}

// Both paths are resolved through their links before they are compared, so a link inside the drive
// that leads elsewhere counts as outside. If either cannot be resolved, as with a missing file,
// the answer is false.
bool Dos::State::inside_drive(int drive, const std::string& host_path) {
  std::string root;
  std::string real;
  if (fs.realpath(drives[drive].root, root) != 0 || fs.realpath(host_path, real) != 0) return false;
  std::string_view rest;
  return below(real, root, rest);
}

// Finds the host entry whose DOS name is `name` by listing the directory. A return of 0 means only
// that the listing worked: a name that was not found leaves `host_name` empty, and callers must
// test for that.
int Dos::State::lookup(int drive, const std::string& dir, const FcbName& name, Access access,
                       std::string& host_name) {
  DirectoryNames list;
  int critical = 0;
  const long long result = attempt(drive, access, critical, [&] {
    // Starting from an empty list keeps a repeated run of this step from adding the entries twice.
    list.clear();
    return fs.list_directory(dir, {}, [&](const HostDirEntry& entry) {
      list.add(entry.name);
      return true;
    });
  });
  if (result < 0) return failure(result, critical, false);
  list.map();
  const std::uint32_t found = list.find(name);
  host_name = found == NameTable::none ? std::string() : std::string(list.hosts[found]);
  return 0;
}

void Dos::State::stat_located(Located& loc) {
  const std::string path = loc.path();
  // stat_result keeps the error of the followed link even when lstat then fills `st`, so a
  // dangling link can be told from a sound entry.
  loc.stat_result = fs.stat(path, loc.st);
  if (loc.stat_result != 0) fs.lstat(path, loc.st);  // a dangling link: the link itself
}

// Resolves a DOS path one component at a time into `out`. Directories on the way must exist, but a
// missing final name still returns 0, with host_name empty, so that callers can create it. An
// unusable final name gives bad_final_name, which locate_entry turns into the caller's own code.
int Dos::State::locate(std::string_view path, Located& out, Access access, bool wildcards) {
  if (path.empty()) return dos_path_not_found;
  int drive = current;
  if (path.size() >= 2 && path[1] == ':') {
    const int letter = std::toupper(static_cast<unsigned char>(path[0]));
    if (letter < 'A' || letter > 'Z') return dos_invalid_drive;
    drive = letter - 'A';
    path.remove_prefix(2);
  }
  if (int error = check_drive(drive, access)) return error;
  const bool absolute = !path.empty() && (path.front() == '\\' || path.front() == '/');
  // This comes before the copy of the current directory below, so a relative path does not start
  // from a directory that has been removed.
  if (!absolute) revalidate_current(drive);
  out = Located{};
  out.drive = drive;
  if (!absolute) {
    out.host_dirs = drives[drive].host_dirs;
    out.dos_dirs = drives[drive].dos_dirs;
  }

  std::vector<std::string_view> parts;
  for (std::size_t i = 0; i <= path.size();) {
    const std::size_t end = std::min(path.find_first_of("\\/", i), path.size());
    if (end > i) parts.push_back(path.substr(i, end - i));
    i = end + 1;
  }
  // A final "." or ".." (or nothing) makes the whole path a directory.
  std::string_view final_name;
  // For "A\B\.." no name is split off; the walk enters A and B, steps back to A, and A itself
  // becomes the entry located.
  const bool has_final = !parts.empty() && parts.back() != "." && parts.back() != "..";
  if (has_final) {
    final_name = parts.back();
    parts.pop_back();
  }

  for (std::string_view part : parts) {
    if (part == ".") continue;
    if (part == "..") {
      // The root of a drive is its boundary: ".." there stays there.
      if (!out.host_dirs.empty()) {
        out.host_dirs.pop_back();
        out.dos_dirs.pop_back();
      }
      continue;
    }
    FcbName name;
    // Wildcards are refused in a directory component whatever `wildcards` says; that flag applies
    // to the final name alone.
    if (!parse_dos_name(part, name, false) || is_dot_name(name)) return dos_path_not_found;
    std::string host;
    if (int error = lookup(drive, host_path(drive, out.host_dirs), name, access, host)) return error;
    if (host.empty()) return dos_path_not_found;
    out.host_dirs.push_back(host);
    out.dos_dirs.push_back(dos_text(name));
    struct stat st;
    // stat follows links, so a link to a directory can be walked through, while a file in the
    // middle of a path is refused.
    if (fs.stat(host_path(drive, out.host_dirs), st) != 0 || !S_ISDIR(st.st_mode)) return dos_path_not_found;
  }

  if (!has_final) {
    if (out.host_dirs.empty()) {
      out.root = true;
      out.dir = drives[drive].root;
      out.stat_result = fs.stat(out.dir, out.st);
      return 0;
    }
    // The last directory walked into is taken off again and becomes the entry, so that `dir` is
    // its parent, as for a path with a final name.
    out.host_name = out.host_dirs.back();
    parse_dos_name(out.dos_dirs.back(), out.name, false);
    out.host_dirs.pop_back();
    out.dos_dirs.pop_back();
    out.dir = host_path(drive, out.host_dirs);
    stat_located(out);
    return 0;
  }
  out.dir = host_path(drive, out.host_dirs);
  if (!parse_dos_name(final_name, out.name, wildcards) || is_dot_name(out.name)) return bad_final_name;
  // A pattern has no single host entry, so only the directory and the parsed pattern are filled
  // in.
  if (has_wildcards(out.name)) return 0;
  if (int error = lookup(drive, out.dir, out.name, access, out.host_name)) return error;
  if (!out.host_name.empty()) stat_located(out);
  return 0;
}

// With `existing` false a missing final entry passes as success, and the caller has to check for
// it.
int Dos::State::locate_entry(std::string_view path, Located& out, Access access, int bad_name, bool existing) {
  const int error = locate(path, out, access);
  if (error == bad_final_name) return bad_name;
  if (error == 0 && existing && !out.exists()) return dos_file_not_found;
  return error;
}

// Finds the drive and DOS directories for a host directory. It returns true as soon as a drive
// contains the path, even if only its upper part can be written in DOS form; `whole`, when given,
// tells whether all of it could.
bool Dos::State::express(const std::string& host_dir, int& drive, std::vector<std::string>& host_dirs,
                         std::vector<std::string>& dos_dirs, bool* whole) {
  std::string absolute = host_dir;
  if (absolute.front() != '/') {
    std::string process_dir;
    fs.getcwd(process_dir);
    absolute = process_dir + "/" + absolute;
  }
  // The path as written is tried before its resolved form, so a directory reached through a link
  // stays on the drive under which it was named.
  std::vector<std::string> candidates{lexically_normal(absolute)};
  std::string real;
  if (fs.realpath(host_dir, real) == 0) candidates.push_back(real);
  for (const std::string& path : candidates) {
    int best = -1;
    std::size_t best_length = 0;
    std::string_view best_rest;
    std::string best_root;
    for (int d = 0; d < drive_letters; ++d) {
      if (!drives[d].mapped) continue;
      std::string canonical;
      std::vector<std::string> roots{drives[d].root};
      if (fs.realpath(drives[d].root, canonical) == 0 && canonical != drives[d].root) roots.push_back(canonical);
      for (const std::string& root : roots) {
        std::string_view rest;
        // The longest root wins: with C at "/" and D at "/data", "/data/x" becomes D with the rest
        // "x". Among roots of equal length the earlier drive is kept.
        if (below(path, root, rest) && (best < 0 || root.size() > best_length)) {
          best = d;
          best_length = root.size();
          best_rest = rest;
          best_root = root;
        }
      }
    }
    if (best < 0) continue;
    // Walk down as far as the path can be written in DOS form.
    drive = best;
    host_dirs.clear();
    dos_dirs.clear();
    std::string dir = best_root;
    std::size_t length = 0;
    bool complete = true;
    for (std::size_t i = 0; i < best_rest.size();) {
      const std::size_t end = std::min(best_rest.find('/', i), best_rest.size());
      const std::string_view host = best_rest.substr(i, end - i);
      i = end + 1;
      DirectoryNames list;
      if (fs.list_directory(dir, {}, [&](const HostDirEntry& entry) {
            list.add(entry.name);
            return true;
          }) < 0) {
        complete = false;
        break;
      }
      list.map();
      // The DOS name comes from the mapped listing of the parent, not from the host name alone, so
      // the whole directory is read at each level.
      const auto found = std::find(list.hosts.begin(), list.hosts.end(), host);
      if (found == list.hosts.end()) {
        complete = false;
        break;
      }
      const std::string name = dos_text(list.names[static_cast<std::size_t>(found - list.hosts.begin())]);
      // Counts the backslash between names but not a leading one: "AB" and "CD" come to 2 + 1 + 2
      // = 5. The check comes before the level is added, so the result stays within the limit.
      length += (dos_dirs.empty() ? 0 : 1) + name.size();
      if (length > max_directory_length) {
        complete = false;
        break;
      }
      host_dirs.emplace_back(host);
      dos_dirs.push_back(name);
      if (dir.back() != '/') dir += '/';
      dir += host;
    }
    if (whole != nullptr) *whole = complete;
    return true;
  }
  return false;
}

// --- the public calls ------------------------------------------------------------

Dos::Dos(Machine& machine) : machine_(machine), state_(std::make_unique<State>(*this)), critical_(&answer_fail) {}

// A handle with a negative descriptor has nothing to close.
Dos::~Dos() {
  for (HandleState& h : state_->handles) {
    if (h.fd >= 0) state_->fs.close(h.fd);
  }
}

void Dos::configure(const DriveMap& drives, const std::string& host_cwd) {
  State& s = *state_;
  std::string process_dir;
  s.fs.getcwd(process_dir);
  // Old mappings go first, together with the listings, searches and remembered attributes that
  // were gathered under them.
  for (DriveState& d : s.drives) d = DriveState{};
  s.listings.clear();
  s.searches.clear();
  s.attribute_memo.clear();
  for (const DriveMapping& m : drives) {
    const int letter = std::toupper(static_cast<unsigned char>(m.letter));
    if (letter < 'A' || letter > 'Z' || m.host_root.empty()) continue;
    DriveState& d = s.drives[letter - 'A'];
    if (d.mapped) continue;
    d.mapped = true;
    // A relative root is tied to the directory the process is in now, since later calls move the
    // process with the current drive.
    d.root = lexically_normal(m.host_root.front() == '/' ? m.host_root : process_dir + "/" + m.host_root);
  }
  if (!enter_host_directory(host_cwd)) {
    // Outside every drive: the root of C, else of the first drive.
    s.current = 2;
    // The loop stops once the current drive is mapped, so C is kept if it exists. With no drive
    // mapped, current stays 2 and follow_host_directory does nothing.
    for (int d = 0; !s.drives[s.current].mapped && d < drive_letters; ++d) {
      if (s.drives[d].mapped) s.current = d;
    }
    s.follow_host_directory();
  }
}

void Dos::set_version(std::uint8_t major, std::uint8_t minor) {
  version_major_ = major;
  version_minor_ = minor;
}

int Dos::current_drive() const { return state_->current; }

// An unmapped or out-of-range drive changes nothing, and the count is returned either way. With C
// and D mapped it is 5; with G mapped (index 6) it is 7.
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
  // Here 0 means the current drive and 1 means A, while the drive table counts from 0 for A.
  const int d = drive == 0 ? s.current : drive - 1;
  if (int error = s.check_drive(d, {})) return s.fail(error);
  s.revalidate_current(d);
  out = join_dos(s.drives[d].dos_dirs);
  return true;
}

bool Dos::change_directory(std::string_view path) {
  State& s = *state_;
  if (path.empty()) return s.fail(dos_path_not_found);
  Located loc;
  if (int error = s.locate_entry(path, loc, {}, dos_path_not_found, false)) return s.fail(error);
  // The stat_result test turns away a dangling link, whose `st` describes the link and not a
  // directory.
  if (!loc.exists() || loc.stat_result != 0 || !S_ISDIR(loc.st.st_mode)) return s.fail(dos_path_not_found);
  // locate keeps the last component apart from its parents, so it is put back to form the full
  // directory. A root has no such component.
  if (!loc.root) {
    loc.host_dirs.push_back(loc.host_name);
    loc.dos_dirs.push_back(dos_text(loc.name));
  }
  // The length is checked before the drive is touched, so a failed change leaves the old directory
  // in force.
  if (join_dos(loc.dos_dirs).size() > max_directory_length) return s.fail(dos_path_not_found);
  DriveState& d = s.drives[loc.drive];
  d.host_dirs = std::move(loc.host_dirs);
  d.dos_dirs = std::move(loc.dos_dirs);
  if (loc.drive == s.current) s.follow_host_directory();
  return true;
}

// A null handler puts the default back, so raise has a handler to call.
void Dos::set_critical_vector(CriticalHandler handler) { critical_ = handler != nullptr ? handler : &answer_fail; }

std::string Dos::host_current_directory() const {
  const State& s = *state_;
  if (!s.drives[s.current].mapped) return {};
  return s.host_path(s.current, s.drives[s.current].host_dirs);
}

// A path that fits DOS form only in part still succeeds and enters the deepest level that does. On
// failure the current drive and directories stay as they were.
bool Dos::enter_host_directory(const std::string& host_path) {
  State& s = *state_;
  int drive = 0;
  std::vector<std::string> host_dirs;
  std::vector<std::string> dos_dirs;
  if (host_path.empty() || !s.express(host_path, drive, host_dirs, dos_dirs)) return false;
  s.drives[drive].host_dirs = std::move(host_dirs);
  s.drives[drive].dos_dirs = std::move(dos_dirs);
  s.current = drive;
  s.follow_host_directory();
  return true;
}

// Here a partly expressed path is a failure, because the text would name an ancestor instead.
// Drive 2 with directories A and B gives "C:\A\B", and its root gives "C:\".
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
