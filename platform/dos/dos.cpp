// Drives, current directories and the critical-error vector.
#include "platform/dos/dos.h"

#include <algorithm>
#include <cctype>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "platform/dos/dos_state.h"
#include "platform/dos/host_paths.h"
#include "platform/host_api/host_parts.h"

namespace corvina::platform {

namespace {

// The handler in force while the program has installed none: a critical condition
// fails the call, as the "Fail" answer to DOS's own prompt would. The layer itself
// never asks the user anything.
CriticalAction answer_fail(const CriticalError&) { return CriticalAction::fail; }

// `~` at the start of a path is the home directory; trailing slashes go. Empty when
// the path needs a home that is not set.
std::string expand_home(std::string path, const std::string& home_dir) {
  // `front()` needs a non-empty path; parse_mapping guarantees it by refusing pairs shorter than
  // three characters. Only `~` alone or `~/...` is expanded: `~bob/x` goes through as it stands.
  if (path.front() == '~' && (path.size() == 1 || path[1] == '/')) {
    if (home_dir.empty()) return {};
    path = home_dir + path.substr(1);
  }
  return without_trailing_slashes(path);
}

// One LETTER=PATH pair; false when it is not one.
bool parse_mapping(std::string_view pair, const std::string& home_dir, DriveMapping& out) {
  if (pair.size() < 3 || pair[1] != '=') return false;
  // The cast to unsigned char matters: a negative char passed to toupper is undefined behaviour.
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(pair[0])));
  if (letter < 'A' || letter > 'Z') return false;
  std::string path = expand_home(std::string(pair.substr(2)), home_dir);
  if (path.empty()) return false;
  out = {letter, std::move(path)};
  return true;
}

}  // namespace

// --- drive map ---------------------------------------------------------------

DriveMap parse_drive_map(const char* setting, const char* home) {
  const std::string home_dir = home != nullptr ? without_trailing_slashes(home) : std::string();
  DriveMap map;
  std::string_view text = setting != nullptr ? setting : "";
  while (!text.empty()) {
    const std::size_t semicolon = text.find(';');
    const std::string_view pair = text.substr(0, semicolon);
    // The text moves past the pair before the pair is parsed, so the `continue` below cannot loop
    // forever. With "C=/;D=~/work" the first round takes "C=/" and leaves "D=~/work"; the second
    // finds no semicolon and leaves nothing.
    text = semicolon == std::string_view::npos ? std::string_view{} : text.substr(semicolon + 1);
    DriveMapping mapping;
    if (!parse_mapping(pair, home_dir, mapping)) continue;
    // The first pair for a letter wins. Letters are upper case by now, so "C=/a;c=/b" keeps /a.
    const bool taken =
        std::any_of(map.begin(), map.end(), [&](const DriveMapping& m) { return m.letter == mapping.letter; });
    if (!taken) map.push_back(std::move(mapping));
  }
  // The defaults also apply when a setting was given but none of its pairs could be used. A home
  // of "/" gets no D, which would only repeat C.
  if (map.empty()) {
    map.push_back({'C', "/"});
    if (!home_dir.empty() && home_dir != "/") map.push_back({'D', home_dir});
  }
  return map;
}

// --- state ---------------------------------------------------------------------

Dos::State::State(Dos& owner)
    : dos(owner),
      fs(owner.host_.fs),
      gate(fs, [this](int code, int drive, bool writing) { return raise(code, drive, writing); }),
      tables(gate),
      drives(gate, tables),
      paths(gate, drives, tables),
      user(fs.credentials()) {
  // Facts read ahead describe files as they were before a change, so they are dropped rather than
  // served afterwards.
  gate.before_changes([this] { read_ahead.clear(); });
}

// Returns false so that a failing call can record its error and leave in one statement, `return
// s.fail(code)`.
bool Dos::State::fail(int code) {
  dos.extended_ = extended_error_for(code);
  dos.last_error_ = code;
  return false;
}

// The extended error is set before the handler runs, so a handler that asks for it sees this
// condition. The runtime's last error is left to fail(). `critical_` is declared after `state_`
// and is not yet set while State is constructed, so nothing in that constructor may raise.
CriticalAction Dos::State::raise(int code, int drive, bool writing) {
  dos.extended_ = extended_error_for(code);
  CriticalError error;
  error.writing = writing;
  error.drive = drive;
  error.error = static_cast<std::uint16_t>(code);
  return dos.critical_(error);
}

// --- the public calls ------------------------------------------------------------

Dos::Dos(HostParts& host, int& last_error)
    : host_(host), last_error_(last_error), state_(std::make_unique<State>(*this)), critical_(&answer_fail) {}

Dos::~Dos() {
  state_->handles.each_open([&](HandleState& h) {
    state_->fs.close(h.fd);
    // A copy left unfinished leaves no temporary file.
    if (!h.temp_path.empty()) state_->remove_temporary(h);
  });
  state_->tables.clear();
}

void Dos::configure(const DriveMap& drives, const std::string& host_cwd) {
  State& s = *state_;
  // Read once up front: relative drive roots below are joined to it, so "games" under /srv/app
  // becomes /srv/app/games.
  std::string process_dir;
  s.fs.getcwd(process_dir);
  s.drives.clear();
  s.tables.clear();
  s.searches.clear();
  s.user = s.fs.credentials();
  for (const DriveMapping& m : drives) {
    // Checked again here because a DriveMap can be built without parse_drive_map. As there, the
    // first mapping of a letter wins.
    const int letter = std::toupper(static_cast<unsigned char>(m.letter));
    if (letter < 'A' || letter > 'Z' || m.host_root.empty()) continue;
    if (s.drives.mapped(letter - 'A')) continue;
    s.drives.map(letter - 'A',
                 lexically_normal(m.host_root.front() == '/' ? m.host_root : process_dir + "/" + m.host_root));
  }
  // Outside every drive: the root of C, else of the first drive.
  if (!enter_host_directory(host_cwd)) s.drives.select_first();
}

void Dos::set_version(std::uint8_t major, std::uint8_t minor) {
  version_major_ = major;
  version_minor_ = minor;
}

int Dos::current_drive() const { return state_->drives.current(); }

int Dos::select_drive(int drive) {
  state_->drives.select(drive);
  // The slot count comes back whether or not the drive could be selected; current_drive() tells
  // which one is in force.
  return state_->drives.slots();
}

bool Dos::current_directory(int drive, std::string& out) {
  State& s = *state_;
  // Drive numbers count from 1 here and from 0 inside: 0 is the current drive, 3 becomes 2, which
  // is C.
  const int d = drive == 0 ? s.drives.current() : drive - 1;
  if (int error = s.drives.check(d, {})) return s.fail(error);
  s.drives.revalidate_current(d, {});
  out = join_dos(s.drives.dos_dirs(d));
  return true;
}

bool Dos::change_directory(std::string_view path) {
  State& s = *state_;
  if (path.empty()) return s.fail(dos_path_not_found);
  Located loc;
  if (int error = s.paths.locate_entry(path, loc, {}, dos_path_not_found, false)) return s.fail(error);
  if (!loc.exists() || loc.stat_result != 0 || !S_ISDIR(loc.st.st_mode)) return s.fail(dos_path_not_found);
  // The located directories are those leading to the entry, so its own name is added to both
  // lists, which must stay parallel: {GAMES} and DOOM give {GAMES, DOOM}. A root has no name to
  // add.
  if (!loc.root) {
    loc.host_dirs.push_back(loc.host_name);
    loc.dos_dirs.push_back(dos_text(loc.name));
  }
  // Tested before the drive table is touched, so a path that is too long leaves the current
  // directory as it was.
  if (join_dos(loc.dos_dirs).size() > DriveTable::max_directory_length) return s.fail(dos_path_not_found);
  s.drives.change_directory(loc.drive, std::move(loc.host_dirs), std::move(loc.dos_dirs));
  return true;
}

// The vector is never empty, which lets raise() call it without a check.
void Dos::set_critical_vector(CriticalHandler handler) { critical_ = handler != nullptr ? handler : &answer_fail; }

std::string Dos::host_current_directory() const { return state_->drives.current_host_directory(); }

bool Dos::host_name(std::string_view path, std::string& out) {
  State& s = *state_;
  Located loc;
  constexpr Access quietly{false, true};
  if (int error = s.paths.locate_entry(path, loc, quietly, dos_file_not_found, true)) return s.fail(error);
  if (loc.root || !s.paths.same_as_listed(loc)) return s.fail(dos_file_not_found);
  out = loc.host_name;
  return true;
}

void Dos::search_given_up() {
  // Taken before the reset below, which drops the storage. Capacity, not size, tells how much
  // memory the batch held.
  const bool large = state_->read_ahead.facts.capacity() >= read_ahead_from;
  // A fresh object is assigned because clearing a vector would keep its memory.
  state_->read_ahead = EntryReadAhead{};
#ifdef __GLIBC__
  if (large) ::malloc_trim(0);
#endif
}

bool Dos::enter_host_directory(const std::string& host_path) {
  State& s = *state_;
  int drive = 0;
  std::vector<std::string> host_dirs;
  std::vector<std::string> dos_dirs;
  // On false the current directory stays unchanged; configure() relies on that answer to fall back
  // to the first drive.
  if (host_path.empty() || !s.paths.express(host_path, drive, host_dirs, dos_dirs)) return false;
  s.drives.enter(drive, std::move(host_dirs), std::move(dos_dirs));
  return true;
}

bool Dos::dos_directory_of(const std::string& host_path, std::string& out) {
  State& s = *state_;
  int drive = 0;
  std::vector<std::string> host_dirs;
  std::vector<std::string> dos_dirs;
  bool whole = false;
  // `whole` must be set as well: a directory expressed only in part would yield the name of a
  // different one. enter_host_directory() does not ask for it and accepts such a result.
  if (host_path.empty() || !s.paths.express(host_path, drive, host_dirs, dos_dirs, &whole) || !whole) return false;
  out = std::string(1, static_cast<char>('A' + drive)) + ":\\" + join_dos(dos_dirs);
  return true;
}

}  // namespace corvina::platform
