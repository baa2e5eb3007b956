#pragma once
// The private state of the DOS services, shared by the platform/dos*.cpp files.
#include <sys/stat.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/dos/dir_cache.h"
#include "platform/dos/dos.h"
#include "platform/dos/dos_attributes.h"
#include "platform/dos/dos_dates.h"
#include "platform/dos/dos_errors.h"
#include "platform/dos/dos_names.h"
#include "platform/dos/entry_read_ahead.h"
#include "platform/host_api/host_fs.h"

namespace corvina::platform {

inline constexpr int drive_letters = 26;
inline constexpr std::size_t max_directory_length = 63;
inline constexpr int first_handle = 5;  // 0-4 are the standard devices in DOS
inline constexpr int handle_slots = 60;
inline constexpr std::size_t open_searches = 32;
// The tables of directories not shown on a drive are kept within this many bytes; the
// memos of the names of directories given up, within the second bound.
inline constexpr std::size_t table_budget = 1024 * 1024;
inline constexpr std::size_t memo_budget = 1024 * 1024;
// A directory changed less than this long before a table of it was read may change
// again with the same change times (file systems keep them as coarsely as 2 seconds):
// a search over the whole directory reads such a table's names again.
inline constexpr std::int64_t settle_ns = 3'000'000'000;
// What write(2) says when the disk (or the user's share of it) has no more room.
bool holds_no_such_attribute(long long result);
// Characters and endings FAT refuses in a name: such a host name is written under its
// DOS alias, which every FAT takes. `result` is what the host said to the long name.
bool fat_refuses(std::string_view host_name);
inline bool refused_as_name(long long result, std::string_view host_name) {
  return (result == -EINVAL || result == -EPERM || result == -EILSEQ) && fat_refuses(host_name);
}
inline bool no_room(long long result) {
  return result == 0 || result == -ENOSPC || result == -EDQUOT || result == -EFBIG;
}

// Times in nanoseconds since the epoch: a host time, and the wall clock now.
inline std::int64_t ns_of(const struct timespec& t) {
  return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}
inline std::int64_t wall_clock_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}
// What locate() gives for a final name that DOS would refuse; each call turns it
// into its own error.
inline constexpr int bad_final_name = -1;
// What a step of locate() gives when the walk starts again from the drive.
inline constexpr int walk_again = -2;

struct DriveState {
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

struct Search {
  std::uint32_t id = 0;
  int drive = 0;
  std::string dir;  // host path of the directory searched
  bool subdirectory = false;  // "." and ".." come first
  FcbName pattern{};
  std::uint8_t attrs = 0;
  // The table searched; when it has been given up, the search goes on in a newer table
  // of the directory after the last name it reported.
  std::weak_ptr<DirTable> table;
  std::uint64_t version = 0;  // of the table when `next` was worked out
  std::size_t next = 0;  // 0 ".", 1 "..", then 2 + position in the table's order
  bool reported_any = false;
  FcbName last{};
  DosStamp self_stamp;
  DosStamp parent_stamp;
};

struct HandleState {
  int fd = -1;
  int drive = 0;
  bool readable = false;
  bool writable = false;
  bool written = false;
  bool changeable = true;   // the file lies in a mapped drive: its date may be set
  bool stamp_pending = false;
  DosStamp stamp;
  int stamp_year = 0;       // not 0: the year the stamp stands for, in place of its own
  int pending_error = 0;    // a write stored part of its bytes before this error
  // The source's modification time to the nanosecond, set at close (carry_file_time).
  bool exact_time_pending = false;
  struct timespec exact_time {};
  // A file written under a temporary name (create_whole), put in place at close.
  std::string temp_path;    // empty: the handle's file has its own name
  std::string final_dir;    // the folder of both names
  std::string final_host;   // the name it takes there
  FcbName final_name{};
  bool replaces = false;    // it replaces the file now called `final_host`
  dev_t replaced_dev = 0;   // that file, as it was checked at the create
  ino_t replaced_ino = 0;
  std::string link_dir;     // the symbolic link through which the target was named
  std::string link_host;
  dev_t new_dev = 0;        // the file written
  ino_t new_ino = 0;
  int temp_slot = -1;       // where the signal handlers find it
  // The listing's entry of the file, told of the layer's changes at close.
  std::weak_ptr<DirTable> table;
  std::uint32_t entry = DirTable::none;
  std::string path;
};

// Where a DOS path leads: the directory that holds the entry, its table, and the
// host entry that answers the final name (none when `host_name` is empty).
struct Located {
  int drive = 0;
  bool root = false;  // the path names the drive's root directory
  std::vector<std::string> host_dirs;
  std::vector<std::string> dos_dirs;
  std::string dir;  // host path of the holding directory (of the root itself for `root`)
  std::shared_ptr<DirTable> table;  // of `dir`, when it was needed
  std::uint32_t entry = DirTable::none;  // of `host_name` in `table`
  FcbName name{};
  std::string host_name;
  int stat_result = -ENOENT;
  struct stat st {};

  bool exists() const { return root || !host_name.empty(); }
  std::string path() const;  // host path of the entry
};

// A DOS path taken apart: the directories on the way and the final name (none when
// the path names a directory: it ends in ".", ".." or a separator).
struct PathParts {
  bool absolute = false;
  std::vector<std::string_view> dirs;
  std::string_view final_name;
  bool has_final = false;
};
PathParts split_path(std::string_view path);

// How a DOS call reaches the host: is it a change (for EIO: write fault), and may a
// critical condition go to the handler.
struct Access {
  bool writing = false;
  bool quiet = false;  // fail critical conditions without asking the handler
};
inline constexpr Access for_change{true, false};

// A host call's result, and the DOS code of the critical condition that ended it.
struct HostResult {
  long long value = 0;
  int critical = 0;
  bool failed() const { return value < 0; }
  // The DOS error: the critical code, else the ordinary one.
  int error(bool final_entry) const;
};

struct Dos::State {
  explicit State(Dos& dos);

  Dos& dos;
  HostFs& fs;
  std::array<DriveState, drive_letters> drives;
  int current = 2;  // C
  DirCache cache{table_budget, memo_budget};
  std::vector<Search> searches;
  std::uint32_t next_search_id = 1;
  std::array<HandleState, handle_slots> handles;
  HostCredentials user;  // who runs the program: what R means for them
  std::string entry_path;  // reused for the paths of a search's entries
  std::uint64_t next_table_serial = 1;
  // The directory a search last read entries of, held open so that the next entries
  // are stat'ed relative to it.
  std::uint64_t entry_dir_serial = 0;
  int entry_dir_fd = -1;
  int open_entry_dir(int drive, const DirTable& table);
  void close_entry_dir();
  // The entries a search in a large directory will report next, read in one batch
  // (platform/dos/dos_read_ahead.cpp); any change through the layer drops them.
  EntryReadAhead read_ahead;
  void read_entries_ahead(const Search& search, DirTable& table, std::size_t position);

  // Errors. fail() records `code` as the extended error and the runtime's last error
  // and returns false; raise() offers a critical condition to the handler.
  bool fail(int code);
  int refuse(int code) {  // fail() for the calls that answer -1
    fail(code);
    return -1;
  }
  CriticalAction raise(int code, int drive, bool writing);
  // Every host call of the DOS services goes through here: repeated while a critical
  // condition is answered with retry.
  template <typename Call>
  HostResult host(int drive, Access access, Call call);

  // Drives and directories.
  std::string host_path(int drive, const std::vector<std::string>& dirs) const;
  int check_drive(int drive, Access access);  // 0, 15 or the critical code
  // False when the drive's root was a mount point and is none now; `root` is its stat.
  bool mount_present(DriveState& d, const struct stat& root);
  void revalidate_current(int drive, Access access);
  void follow_host_directory();
  void pin_shown_directories();
  bool is_current_directory(const std::string& host_dir) const;
  bool holds_current_directory(const std::string& host_dir) const;

  // Tables. table_for gives the table of a directory, read again when the directory
  // changed (and, for a search over all of it, when it had not settled); `missing`
  // tells that the directory itself is not there.
  int table_for(int drive, const std::string& dir, Access access, bool whole, std::shared_ptr<DirTable>& out,
                bool* missing = nullptr);
  std::shared_ptr<DirTable> read_table(const std::string& dir, const DirStamp& stamp, std::int64_t started,
                                       std::shared_ptr<DirTable> older, std::span<const std::string_view> hosts,
                                       std::span<const std::uint8_t> types);
  // After a change through the layer in `table`'s directory: the table agrees with the
  // directory as it now is. The host's reports of the layer's own changes, named with
  // expect_own_change() before, do not make a table stale.
  void expect_own_change(const DirTable& table, std::string_view host_name);
  void table_changed(int drive, DirTable& table);
  // After a rename on the host from `source` to `new_host` in the directory of
  // `target`: the source's entry leaves its table and the target's name reports the
  // same file (the target's entry kept where the rename replaced it).
  void entry_moved(const Located& source, const Located& target, const std::string& new_host);

  // Watches on the directories of the tables: which tables each watch serves, and the
  // changes the host reports.
  std::unordered_map<int, std::vector<std::string>> watched;
  struct OwnChange {
    int watch;
    std::string name;
    std::string dir;  // the path whose table was updated
  };
  std::vector<OwnChange> expected;
  FsKind kind_of_directory(const std::string& dir);
  void watch(DirTable& table, int watch_id);
  void stop_watching(DirTable& table);
  void take_host_changes();

  // Paths.
  int locate(std::string_view path, Located& out, Access access, bool wildcards = false);
  // locate() for a call: a final name DOS would refuse gives `bad_name`, and with
  // `existing` an entry that is not there gives "File not found".
  int locate_entry(std::string_view path, Located& out, Access access, int bad_name, bool existing);
  int stat_located(Located& loc, Access access);
  // The steps of locate(). One walk of a path from its start; `reached` tells that a
  // directory of the path was found there.
  struct PathWalk {
    int drive = 0;
    Access access;
    bool absolute = false;
    int pass = 0;
    bool reached = false;
  };
  // The drive a path names (its prefix taken off `path`), mapped and there.
  int locate_drive(std::string_view& path, int& drive, Access access);
  int start_missing(const PathWalk& walk);
  // Down the directories of the path from `out`'s, into `out`'s.
  int walk_directories(PathWalk& walk, std::span<const std::string_view> dirs, Located& out);
  // The holding directory's table and the entry of the final name in it.
  int locate_final(PathWalk& walk, const PathParts& parts, Located& out, bool wildcards);
  // When the directory of `source` was read again while `target` was located, the
  // source is located again in the table now in use, so that both change the same
  // table. 0, or the DOS error of locating it again.
  int same_table(Located& source, std::string_view source_path, const Located& target);
  // `whole`, when given, tells whether every part of the path could be named.
  bool express(const std::string& host_dir, int& drive, std::vector<std::string>& host_dirs,
               std::vector<std::string>& dos_dirs, bool* whole = nullptr);
  // The drive whose root (as given, or with its links followed) is the longest prefix
  // of a host path, and the rest of the path below it; drive -1 when none is.
  struct DriveBelow {
    int drive = -1;
    std::string root;
    std::string_view rest;
  };
  DriveBelow drive_below(const std::string& path);
  // The DOS names of the directories of `below.rest`: false when they cannot all be
  // named (the parts before that are given).
  bool express_below(const DriveBelow& below, std::vector<std::string>& host_dirs, std::vector<std::string>& dos_dirs);

  // The drive boundary: links may be read through, but a change never lands outside
  // every mapped drive. A link into another drive is a normal thing to follow.
  bool inside_drives(int drive, const std::string& host_path, Access access);
  // The drive's root with its links followed, worked out once it is there; empty
  // while it is not.
  const std::string& real_root(DriveState& d);
  bool directory_inside(const Located& loc, Access access);  // the holding directory
  bool entry_inside(const Located& loc, Access access);      // the entry, links followed

  // The identity check: the name still names the file a search last reported under it.
  bool same_as_listed(const Located& loc) const;
  // After the layer changed the file of `table`'s entry `index` at `path` (its mode,
  // attributes, date, data or name): the entry reports the file as it now is.
  void own_change_made(DirTable& table, std::uint32_t index, const std::string& path);

  // The attribute byte of a located entry; false with `error` set when a critical
  // condition kept it from being read.
  bool attributes_of(const Located& loc, Access access, std::uint8_t& attrs, int& error);
  bool read_only(const struct stat& st) const { return !user_can_write(user, st); }
  // H, S and A of a plain file or directory from its extended attribute, through the
  // memo in its table entry when the file's change time vouches for it; `has_bits`
  // false: the attribute is not there (the defaults apply). A critical condition
  // gives its code in `failed`.
  // With `dir_fd` (not -1) the entry is `name` in that open directory `dir`.
  struct EntryPlace {
    const std::string& path;
    int dir_fd = -1;
    const std::string* dir = nullptr;
    std::string_view name;
    AttrStore store = AttrStore::user_xattr;  // where the file system keeps them
    const HostEntryFacts* ahead = nullptr;     // the attribute as a search read it ahead
  };
  // The attributes a file system keeps itself (platform/dos/dos_native_attrs.cpp): the
  // whole word, its DOS bits (R included), and those bits set, the others kept. A
  // negative errno for which holds_no_such_attribute() is true: the file system
  // keeps none after all, user.DOSATTRIB serves.
  long long native_word(AttrStore store, const std::string& path, std::uint32_t& word);
  long long native_bits(AttrStore store, const std::string& path, std::uint8_t& bits);
  long long set_native_bits(AttrStore store, const std::string& path, std::uint8_t bits);
  std::uint8_t xattr_bits(int drive, const EntryPlace& place, const struct stat& st, DirTable::Entry* entry,
                          bool& has_bits, Access access, int& failed);

  // Searches: the next match of a search, 0 when found, 18 at the end, or a critical
  // code (the search stays where it was); and what a search reports of one entry
  // (0, -1 when the entry went away, or a critical code).
  int next_match(Search& search, FindData& dta);
  struct EntryFacts {
    std::uint8_t attrib = 0;
    std::uint64_t size = 0;
    DosStamp stamp;
  };
  int read_entry(int drive, DirTable& table, std::uint32_t index, EntryFacts& out);

  // Names for new host entries.
  // With `table` (of the folder that gets the name), a source that is one of two
  // names differing only in case keeps its host name under its alias.
  std::string created_name(const FcbName& name, std::string_view source_host, const DirTable* table = nullptr) const;
  std::string source_host_name(std::string_view source);

  // Writes `count` bytes to the handle's file until every byte is stored or the disk
  // is full (a short count, not an error). An error after part of the bytes was
  // stored is kept on the handle for the next call; with nothing stored the call
  // fails (-1).
  long long store(HandleState& h, const char* bytes, std::size_t count);
  // Some FUSE file systems report a full disk as EPERM: it is one when the disk has no
  // room left for `count` bytes.
  bool full_disk_refusal(const HandleState& h, long long result, std::size_t count);
  // The error a write kept for the next call: raised, failed and given (0: none).
  int take_pending_error(HandleState& h);

  // The file of a create_whole() handle, closed: put in place (0) or the DOS error
  // that kept it out; removed (the handle's file already closed), with the folder's
  // table kept in step.
  int put_in_place(HandleState& h);
  void remove_temporary(HandleState& h);

  HandleState* handle(int number);
  int new_handle();
  // Where a create puts a new file at `path`: the entry located for change, its
  // folder inside the drive and a free handle number, else -1 with the DOS error.
  int place_for_new_file(std::string_view path, Located& loc);
};

template <typename Call>
HostResult Dos::State::host(int drive, Access access, Call call) {
  if (access.writing) read_ahead.clear();
  for (;;) {
    const long long result = call();
    if (result >= 0) return {result, 0};
    const int code = critical_code(static_cast<int>(-result), access.writing);
    if (code == 0) return {result, 0};
    if (access.quiet || raise(code, drive, access.writing) != CriticalAction::retry) return {result, code};
  }
}

}  // namespace corvina::platform
