#pragma once
// The private state of the DOS services, shared by the platform/dos*.cpp files.
#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos.h"
#include "platform/dos_attributes.h"
#include "platform/dos_dates.h"
#include "platform/dos_errors.h"
#include "platform/dos_names.h"
#include "platform/host_fs.h"

namespace corvina::platform {

inline constexpr int drive_letters = 26;
inline constexpr std::size_t max_directory_length = 63;
inline constexpr int first_handle = 5;  // 0-4 are the standard devices in DOS
inline constexpr int handle_slots = 60;
inline constexpr std::size_t kept_listings = 16;  // directories remembered for the identity check
inline constexpr std::size_t open_searches = 32;
// What locate() gives for a final name that DOS would refuse; each call turns it
// into its own error.
inline constexpr int bad_final_name = -1;

struct DriveState {
  bool mapped = false;
  std::string root;                    // absolute host directory, no trailing slash ("/" alone)
  std::vector<std::string> host_dirs;  // the current directory below the root: host names
  std::vector<std::string> dos_dirs;   // and the DOS names shown for them
};

// One directory read in full: every entry with its DOS name, attributes, stamp and
// identity. It serves the searches that read it and the identity check.
struct Listing {
  struct Item {
    std::uint8_t attrib = 0;
    bool forgotten = false;  // changed through the layer since: no identity to check
    DosStamp stamp;
    std::uint64_t size = 0;
    dev_t dev = 0;
    ino_t ino = 0;
  };
  std::string dir;  // host path
  DirectoryNames names;  // parallel to items
  std::vector<Item> items;
  std::vector<std::uint32_t> order;  // items in DOS name order
  bool subdirectory = false;         // "." and ".." come first
  DosStamp self_stamp;
  DosStamp parent_stamp;
};

struct Search {
  std::uint32_t id = 0;
  std::shared_ptr<Listing> listing;
  FcbName pattern{};
  std::uint8_t attrs = 0;
  std::size_t next = 0;  // 0 ".", 1 "..", then 2 + position in `order`
};

struct HandleState {
  int fd = -1;
  int drive = 0;
  bool readable = false;
  bool writable = false;
  bool written = false;
  bool identity_ok = true;  // the file is the one the last search listed under its name
  bool stamp_pending = false;
  DosStamp stamp;
};

// Where a DOS path leads: the directory that holds the entry, and the host entry
// that answers the final name (none when `host_name` is empty).
struct Located {
  int drive = 0;
  bool root = false;  // the path names the drive's root directory
  std::vector<std::string> host_dirs;
  std::vector<std::string> dos_dirs;
  std::string dir;  // host path of the holding directory (of the root itself for `root`)
  FcbName name{};
  std::string host_name;
  int stat_result = -ENOENT;
  struct stat st {};

  bool exists() const { return root || !host_name.empty(); }
  std::string path() const;  // host path of the entry
};

// How a DOS call reaches the host: is it a change (for EIO: write fault), and may a
// critical condition go to the handler.
struct Access {
  bool writing = false;
  bool quiet = false;  // fail critical conditions without asking the handler
};
inline constexpr Access for_change{true, false};

struct Dos::State {
  explicit State(Dos& dos);

  Dos& dos;
  HostFs& fs;
  std::array<DriveState, drive_letters> drives;
  int current = 2;  // C
  std::deque<std::shared_ptr<Listing>> listings;  // most recent first
  std::vector<Search> searches;
  std::uint32_t next_search_id = 1;
  std::array<HandleState, handle_slots> handles;
  AttributeMemo attribute_memo;

  // Errors. fail() records `code` as the extended error and the runtime's last error
  // and returns false; raise() offers a critical condition to the handler.
  bool fail(int code);
  int refuse(int code) {  // fail() for the calls that answer -1
    fail(code);
    return -1;
  }
  CriticalAction raise(int code, int drive, bool writing);
  // A host call: repeated while a critical condition is answered with retry. Gives
  // the call's result, or a negative errno with `critical` set to the DOS code when a
  // critical condition ended it.
  template <typename Call>
  long long attempt(int drive, Access access, int& critical, Call call);
  // The DOS error of a failed host call: the critical code, else the ordinary one.
  static int failure(long long result, int critical, bool final_entry);

  // Drives and directories.
  std::string host_path(int drive, const std::vector<std::string>& dirs) const;
  int check_drive(int drive, Access access);  // 0, 15 or the critical code
  void revalidate_current(int drive);
  void follow_host_directory();
  // Reads the names of a directory and finds the host name shown as `name`.
  int lookup(int drive, const std::string& dir, const FcbName& name, Access access,
             std::string& host_name);
  int locate(std::string_view path, Located& out, Access access, bool wildcards = false);
  // locate() for a call: a final name DOS would refuse gives `bad_name`, and with
  // `existing` an entry that is not there gives "File not found".
  int locate_entry(std::string_view path, Located& out, Access access, int bad_name, bool existing);
  void stat_located(Located& loc);
  // `whole`, when given, tells whether every part of the path could be named.
  bool express(const std::string& host_dir, int& drive, std::vector<std::string>& host_dirs,
               std::vector<std::string>& dos_dirs, bool* whole = nullptr);
  bool is_current_directory(const std::string& host_dir) const;
  bool holds_current_directory(const std::string& host_dir) const;
  // True when `host_path`, its links followed, lies in the drive's directory: links
  // may be read through, but a change never lands outside the drive.
  bool inside_drive(int drive, const std::string& host_path);

  // Listings and the identity check.
  int read_listing(int drive, const std::string& dir, bool subdirectory, Access access,
                   std::shared_ptr<Listing>& out);
  bool same_as_listed(const Located& loc) const;
  void forget(const std::string& dir, const FcbName& name);
  bool next_match(Search& search, FindData& dta);

  // Names for new host entries.
  std::string created_name(const FcbName& name, std::string_view source_host) const;
  std::string source_host_name(std::string_view source);

  // Attributes of a located entry.
  std::uint8_t attributes_of(const Located& loc);

  HandleState* handle(int number);
  int new_handle();
};

template <typename Call>
long long Dos::State::attempt(int drive, Access access, int& critical, Call call) {
  critical = 0;
  for (;;) {
    const long long result = call();
    if (result >= 0) return result;
    const int code = critical_code(static_cast<int>(-result), access.writing);
    if (code == 0) return result;
    if (access.quiet || raise(code, drive, access.writing) != CriticalAction::retry) {
      critical = code;
      return result;
    }
  }
}

}  // namespace corvina::platform
