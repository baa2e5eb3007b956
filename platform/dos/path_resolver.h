#pragma once
// Where a DOS path leads on the host: the drive, the tables of the directories on
// the way, and the host entry that answers its final name; the way back from a host
// directory to its DOS form; the drive boundary a change may not cross; and the
// identity check of a name against what a search reported under it.
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dir_tables.h"
#include "platform/dos/drive_table.h"
#include "platform/dos/host_gate.h"

namespace corvina::platform {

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

// What locate() gives for a final name that DOS would refuse; each call turns it
// into its own error.
inline constexpr int bad_final_name = -1;

// A DOS path taken apart: the directories on the way and the final name (none when
// the path names a directory: it ends in ".", ".." or a separator).
struct PathParts {
  bool absolute = false;
  std::vector<std::string_view> dirs;
  std::string_view final_name;
  bool has_final = false;
};
PathParts split_path(std::string_view path);

class PathResolver {
 public:
  PathResolver(const HostGate& gate, DriveTable& drives, DirTables& tables)
      : gate_(gate), fs_(gate.fs()), drives_(drives), tables_(tables) {}

  // 0, or the DOS error; with `wildcards` the final name may be a pattern, and its
  // entry is not looked up (a search goes over the whole directory).
  int locate(std::string_view path, Located& out, Access access, bool wildcards = false);
  // locate() for a call: a final name DOS would refuse gives `bad_name`, and with
  // `existing` an entry that is not there gives "File not found".
  int locate_entry(std::string_view path, Located& out, Access access, int bad_name, bool existing);
  // When the directory of `source` was read again while `target` was located, the
  // source is located again in the table now in use, so that both change the same
  // table. 0, or the DOS error of locating it again.
  int same_table(Located& source, std::string_view source_path, const Located& target);

  // The drive and the directories, as host and DOS names, of a host directory, on
  // the drive whose root is its longest prefix; false when no drive holds it.
  // `whole`, when given, tells whether every part of the path could be named.
  bool express(const std::string& host_dir, int& drive, std::vector<std::string>& host_dirs,
               std::vector<std::string>& dos_dirs, bool* whole = nullptr);

  // The drive boundary: links may be read through, but a change never lands outside
  // every mapped drive. A link into another drive is a normal thing to follow.
  bool inside_drives(int drive, const std::string& host_path, Access access);
  bool directory_inside(const Located& loc, Access access);  // the holding directory
  bool entry_inside(const Located& loc, Access access);      // the entry, links followed

  // The identity check: the name still names the file a search last reported under it.
  bool same_as_listed(const Located& loc) const;

 private:
  // What a step of locate() gives when the walk starts again from the drive.
  static constexpr int walk_again = -2;
  // One walk of a path from its start; `reached` tells that a directory of the path
  // was found there.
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
  int stat_located(Located& loc, Access access);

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

  const HostGate& gate_;
  HostFs& fs_;
  DriveTable& drives_;
  DirTables& tables_;
};

}  // namespace corvina::platform
