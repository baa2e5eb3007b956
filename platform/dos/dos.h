#pragma once
// DOS services (interrupt 21h) with DOS semantics over the host file system.
// Every call that fails returns false (or -1) and leaves the DOS error in
// extended_error() and in the runtime's last error number; critical conditions go
// through the critical-error vector first.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos_types.h"

namespace corvina::platform {

struct HostParts;  // platform/host_api/host_parts.h

// One mapped drive: a letter and the host directory that is its root.
struct DriveMapping {
  char letter = 'C';
  std::string host_root;
};
using DriveMap = std::vector<DriveMapping>;

// CORVINA_DRIVES, `;`-separated LETTER=PATH pairs; unset: C=/ and D=$HOME.
DriveMap parse_drive_map(const char* setting, const char* home);

class Dos {
 public:
  // `last_error` is the runtime's error number, which every failing call sets.
  Dos(HostParts& host, int& last_error);
  ~Dos();
  Dos(const Dos&) = delete;
  Dos& operator=(const Dos&) = delete;

  // Maps the drives and starts in the host directory `host_cwd`.
  void configure(const DriveMap& drives, const std::string& host_cwd);

  // 30h
  std::uint8_t version_major() const { return version_major_; }
  std::uint8_t version_minor() const { return version_minor_; }
  void set_version(std::uint8_t major, std::uint8_t minor);

  // 19h, 0Eh (0 = A). select_drive returns the number of drive slots.
  int current_drive() const;
  int select_drive(int drive);

  // 47h: drive 0 is the default drive, 1 is A. The directory comes without drive and
  // without leading backslash, empty for the root, at most 63 characters.
  bool current_directory(int drive, std::string& out);
  bool change_directory(std::string_view path);  // 3Bh
  bool make_directory(std::string_view path);    // 39h
  bool remove_directory(std::string_view path);  // 3Ah

  // 4Eh, 4Fh
  bool find_first(std::string_view pattern, std::uint8_t attrs, FindData& dta);
  bool find_next(FindData& dta);

  // 3Dh, 3Ch, 3Fh, 40h, 42h, 3Eh. Handles are small non-negative integers.
  // `source`, when given, is the DOS path of the file being copied or moved to
  // `path`: the new host name then keeps the source's long host name where it can.
  int open(std::string_view path, int mode);
  int create(std::string_view path, std::uint8_t attrs, std::string_view source = {});
  long long read(int handle, void* buffer, std::size_t count);
  long long write(int handle, const void* buffer, std::size_t count);  // short on a full disk
  long long seek(int handle, long long offset, int origin);
  bool commit(int handle);  // 68h: what was written is on the disk before this returns
  bool close(int handle);

  // 57h: the new date and time are recorded when the handle is closed.
  bool file_time(int handle, std::uint16_t& date, std::uint16_t& time);
  bool set_file_time(int handle, std::uint16_t date, std::uint16_t time);
  // Host extensions of 57h for years a date word cannot hold (before 1980, after
  // 2107): the local-time year of the file's modification time, and a new date and
  // time whose year is `year` instead of the date word's own.
  bool file_year(int handle, int& year);
  bool set_file_time_in_year(int handle, std::uint16_t date, std::uint16_t time, int year);

  // A file of the program itself (its help file), opened for reading by its host
  // path, whether or not a drive reaches it; only a plain file opens.
  int open_program_file(const std::string& host_path);

  bool remove_file(std::string_view path);                     // 41h
  bool rename(std::string_view from, std::string_view to);     // 56h
  bool get_attributes(std::string_view path, std::uint8_t& attrs);  // 43h/00h
  bool set_attributes(std::string_view path, std::uint8_t attrs);   // 43h/01h

  bool disk_free(int drive, DiskFree& out);  // 36h: 0 default, 1 = A

  // Host extensions for the file operations.
  // Whether two DOS paths name the same host file or directory (device and inode),
  // however they reach it: ".", "..", another drive mapped to the same folder, a hard
  // or a symbolic link. False, with the DOS error, when either is not there.
  bool same_file(std::string_view a, std::string_view b, bool& same);
  // The same, with `b_found` false when `b` could not be found at all: no entry, no
  // folder for it (get_attributes of it fails then too).
  bool same_file(std::string_view a, std::string_view b, bool& same, bool& b_found);
  // A move within one host file system: the file at `from` takes the name `to`
  // without its data being copied. Its host name follows the rules of a new name (a
  // long name stays where it shows as `to`); an existing target is replaced only with
  // `replace`, and never when it is read-only, not a plain file or the source itself
  // (5). The moved file keeps its date and time and has A as its only attribute, as
  // a newly written file. A source that is read-only, or a target on another file
  // system, gives 17 (not same device): the caller copies and deletes instead.
  bool move_file(std::string_view from, std::string_view to, bool replace);

  // The data of a copy moved in large host I/O (platform/dos/dos_transfer.cpp): one call
  // moves up to `buffer.size()` bytes from `from` to `to`, by the host's own copy
  // where it has one for the two files (up to `run.host_call_bytes` when that is
  // more), else read into `buffer` and written. A write
  // that stores fewer bytes than it was given is a full disk, as with write(): the
  // bytes that fit are stored and counted. An error on either side goes through the
  // critical-error vector and gives false with the DOS error, and `run` tells which
  // side failed. Pass the same `run` to every call of one copy.
  // Holes of the source stay holes at the target: only the source's data extents
  // are moved, and a hole at the end is made by setting the target's length.
  enum class CopyEnd : std::uint8_t { more, source_end, disk_full, read_failed, write_failed };
  struct CopyRun {
    std::uint64_t bytes = 0;  // of the source done by the last call: stored, or a hole passed
    CopyEnd end = CopyEnd::more;
    bool by_reads = false;    // the host's own copy is not to be had for these files
    bool no_extents = false;  // the source's holes cannot be found: all of it is data
    bool looked = false;      // whether the source's blocks were weighed against its length
    bool dense = false;       // blocks for all of its length: one extent, from `position` to `data_end`
    long long position = 0;   // of the source, while `dense`
    long long data_end = 0;   // where the source's data extent being copied ends
    std::size_t host_call_bytes = 0;  // what the host's own copy may move in one call, if more than the buffer
  };
  bool copy_data(int from, int to, std::span<char> buffer, CopyRun& run);
  // The target of a copy, created whole or not at all: the data goes to a new file
  // under a temporary name in the target's folder (`.corvina-XXXXXX.tmp`), which a
  // close without error puts in place by a rename, replacing an existing target in
  // one step. A close that fails, and discard(), remove it and leave the target as
  // it was. The replacing file keeps the old one's host name and, where the user may
  // set them, its owner and group; a target reached through a symbolic link is the
  // file the link names. Refused as create() refuses; `source` as for create().
  int create_whole(std::string_view path, std::string_view source);
  // The same with the source an open handle (open()): its host name is known, not
  // looked for again.
  int create_whole(std::string_view path, int source_handle);
  // Closes a handle without putting a create_whole() file in place: it is removed.
  void discard(int handle);
  // The date of the file read at `from` carried to the file written at `to` as the
  // host keeps it (to the nanosecond, any year), set when `to` is closed.
  bool carry_file_time(int from, int to);
  // A copy keeps the execute bits of its source, as `cp` does: the file written at
  // `to` becomes executable for the owner, group and others that may read it, where
  // the file read at `from` is executable for them.
  bool copy_execute_bits(int from, int to);

  bool verify() const { return verify_; }   // 54h
  void set_verify(bool on) { verify_ = on; }  // 2Eh

  ExtendedError extended_error() const { return extended_; }  // 59h

  // 35h/24h, 25h/24h. Critical conditions (drive not ready, write protected, read
  // and write faults) are offered to the handler; retry repeats the host call, every
  // other answer fails the DOS call with the condition's code. Until a program
  // installs its own, the vector holds a handler that answers fail; installing
  // nullptr puts that one back.
  CriticalHandler critical_vector() const { return critical_; }
  void set_critical_vector(CriticalHandler handler);

  // For the layer's own services (runtime, front end): the host directory of the
  // current drive's current directory, and the way back from a host directory
  // (after a command changed it). enter_host_directory returns false when the
  // directory cannot be expressed on any drive.
  std::string host_current_directory() const;
  bool enter_host_directory(const std::string& host_path);
  // The DOS form of a host directory (D:\DIR\SUB, or C:\ for a root), with the DOS
  // names of its parts, on the drive whose root is its longest prefix; false when
  // no drive can name all of it. Nothing changes.
  bool dos_directory_of(const std::string& host_path, std::string& out);
  // The program reads no further in the search it has open (a listing that is full):
  // what was read ahead for it goes, and a large batch's pages back to the system.
  void search_given_up();
  // The host's name of the file or directory a DOS path names, as the last search
  // reported it (the names the listing shows are DOS names). Fails with "File not
  // found" (2) for a drive's root and for a name that no longer names the file the
  // search reported. Critical conditions fail quietly, without the handler.
  bool host_name(std::string_view path, std::string& out);

 private:
  struct State;
  // create_whole() with the host name a new target takes from its source, asked for
  // only when the target is new.
  int create_whole_from(std::string_view path, const std::function<std::string()>& source_host);

  HostParts& host_;
  int& last_error_;
  std::unique_ptr<State> state_;
  std::uint8_t version_major_ = 5;
  std::uint8_t version_minor_ = 0;
  bool verify_ = false;
  ExtendedError extended_{};
  CriticalHandler critical_;
};

}  // namespace corvina::platform
