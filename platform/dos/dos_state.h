#pragma once
// The private state of the DOS services: the owners Dos composes (the host gate, the
// directory tables, the drives, path resolution, the open searches and the handles),
// and the work of the calls that spans several of them, shared by the
// platform/dos/dos*.cpp files.
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/dos/dir_tables.h"
#include "platform/dos/dos.h"
#include "platform/dos/dos_attributes.h"
#include "platform/dos/dos_dates.h"
#include "platform/dos/dos_errors.h"
#include "platform/dos/dos_names.h"
#include "platform/dos/drive_table.h"
#include "platform/dos/entry_read_ahead.h"
#include "platform/dos/handle_table.h"
#include "platform/dos/host_gate.h"
#include "platform/dos/path_resolver.h"
#include "platform/dos/searches.h"
#include "platform/host_api/host_fs.h"

namespace corvina::platform {

// Whether a negative errno from an attribute call means that the file system keeps no
// such attribute.
bool holds_no_such_attribute(long long result);
// Characters and endings FAT refuses in a name: such a host name is written under its
// DOS alias, which every FAT takes. `result` is what the host said to the long name.
bool fat_refuses(std::string_view host_name);
inline bool refused_as_name(long long result, std::string_view host_name) {
  return (result == -EINVAL || result == -EPERM || result == -EILSEQ) && fat_refuses(host_name);
}
// What write(2) says when the disk (or the user's share of it) has no more room.
inline bool no_room(long long result) {
  return result == 0 || result == -ENOSPC || result == -EDQUOT || result == -EFBIG;
}

struct Dos::State {
  explicit State(Dos& dos);

  Dos& dos;
  HostFs& fs;
  HostGate gate;
  DirTables tables;
  DriveTable drives;
  PathResolver paths;
  Searches searches;
  HandleTable handles;
  HostCredentials user;  // who runs the program: what R means for them
  std::string entry_path;  // reused for the paths of a search's entries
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
  // Every host call of the DOS services goes through the gate: repeated while a
  // critical condition is answered with retry.
  template <typename Call>
  HostResult host(int drive, Access access, Call call) {
    return gate.call(drive, access, call);
  }

  // After a rename on the host from `source` to `new_host` in the directory of
  // `target`: the source's entry leaves its table and the target's name reports the
  // same file (the target's entry kept where the rename replaced it).
  void entry_moved(const Located& source, const Located& target, const std::string& new_host);
  // Whether move_file() may put `source` in place of the existing `target`: 0, or
  // the DOS error that keeps it from doing so.
  int replaceable(const Located& source, const Located& target, bool replace);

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
  // The steps of set_attributes(), with `now` the attributes before: where the file
  // system keeps its own (0, the DOS error, or no_native_attributes when it keeps none
  // after all), and in user.DOSATTRIB and the mode.
  static constexpr int no_native_attributes = -1;
  int set_native_attributes(const Located& loc, AttrStore store, std::uint8_t attrs, std::uint8_t now);
  int set_own_attributes(const Located& loc, std::uint8_t attrs, std::uint8_t now);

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
  // The steps of read_entry(), with `place` the entry: what the host says of it,
  // links followed and not (0, -1 when it went away, or a critical code), and the
  // attributes, size and date reported of it.
  struct EntryStat {
    struct stat st {};
    mode_t mode = 0;        // as listed: the directory's word for what cannot be stat'ed
    bool known = false;     // `st` is what the host says of the entry or of the link itself
    bool followed = false;  // the stat with links followed succeeded
    bool is_link = false;
  };
  HostResult stat_entry(int drive, const EntryPlace& place, struct stat& st, bool follow);
  int stat_listed_entry(int drive, const DirTable& table, std::uint32_t index, const EntryPlace& place,
                        EntryStat& out);
  int stat_entry_itself(int drive, const EntryPlace& place, EntryStat& out);
  int report_entry(int drive, DirTable::Entry& entry, const EntryPlace& place, const EntryStat& found,
                   EntryFacts& out);
  // The steps of next_match(): the table found again, "." and "..", and one entry of
  // the table (0 when reported, a critical code, or a negative number to go on).
  int pick_up_table(Search& search, std::shared_ptr<DirTable>& table);
  bool report_dot_entry(Search& search, bool parent, FindData& dta);
  int match_listed_entry(Search& search, DirTable& table, std::uint32_t index, std::size_t position, FindData& dta);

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

  // The steps of Dos::copy_data() (platform/dos/dos_transfer.cpp), on the piece of one
  // call: a step that ends the call gives what the call answers, else nothing. The
  // source's blocks weighed against its length once; where the piece's data ends,
  // for a source that is one extent and for one whose holes are searched (the next
  // data found past a hole, a hole at the end made by setting the target's length);
  // the piece moved by the host's own copy, and what it leaves by reads and writes.
  struct CopyPiece;
  void weigh_source_blocks(const HandleState& in, CopyRun& run);
  std::optional<bool> dense_piece(CopyPiece& p);
  std::optional<bool> sparse_piece(CopyPiece& p);
  std::optional<bool> next_data(CopyPiece& p, long long position);
  std::optional<bool> hole_at_end(CopyPiece& p, long long position);
  std::optional<bool> copy_by_host(CopyPiece& p);
  bool copy_by_reads(CopyPiece& p, std::span<char> buffer);
  bool read_piece(CopyPiece& p, std::span<char> rest, std::size_t& got);
  bool store_piece(CopyPiece& p, std::span<char> rest, std::size_t got);

  // The steps of a close (platform/dos/dos_close.cpp); an error sets `error` when it
  // is still 0. A written file: synced with `verify`, and given A.
  void finish_written(HandleState& h, bool verify, int& error);
  // The date and time set with set_file_time(), checked where the file system may
  // keep them more coarsely; and a modification time set as it is.
  void set_stamp(HandleState& h, int& error);
  HostResult set_modified(HandleState& h, const struct timespec& when);

  // The file of a create_whole() handle, closed: put in place (0) or the DOS error
  // that kept it out; removed (the handle's file already closed), with the folder's
  // table kept in step.
  int put_in_place(HandleState& h);
  void remove_temporary(HandleState& h);
  // The steps of create_whole(), each 0 or the DOS error: where the complete file is
  // to go when it replaces the file at `loc` (only a regular file a create would
  // write over, through a link to what the link names); its temporary file made
  // beside that and held, tried under new names while one is taken; the temporary
  // file checked and given the owner of the file it replaces (`old`).
  int replaced_file_target(const Located& loc, HandleState& h);
  HostResult make_temporary(const Located& loc, HandleState& h, std::string& temp);
  int open_temporary(const Located& loc, HandleState& h);
  int take_temporary(HandleState& h, const struct stat& old);

  // Where a create puts a new file at `path`: the entry located for change, its
  // folder inside the drive and a free handle number, else -1 with the DOS error.
  int place_for_new_file(std::string_view path, Located& loc);
  // The steps of create(): the file found at `loc` opened and truncated (`had` its
  // attributes before), or a new one made there with a name of its own (the
  // source's, as created_name() allows). The descriptor, or -1 with the DOS error.
  int open_over(Located& loc, std::uint8_t& had);
  int open_new(Located& loc, std::string_view source);
};

}  // namespace corvina::platform
