#pragma once
// What the DOS services know of the host directories they have read: for each one,
// every entry's host name, the DOS name it shows as and the file that name last
// reported. A table stays in use while the directory's identity and change times are
// what they were when the table last agreed with it; the layer's own changes update it
// in place. Find first and next, path lookups, the identity check and the names of
// new entries all work from these tables, so that no call reads a whole directory
// again when nothing in it has changed.
#include <sys/stat.h>
#include <sys/types.h>

#include <array>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/dos/dos_names.h"
#include "platform/dos/fs_kinds.h"

namespace corvina::platform {

// What a directory's own stat says about changes to its entries.
struct DirStamp {
  dev_t dev = 0;
  ino_t ino = 0;
  struct timespec ctime {};
  struct timespec mtime {};

  static DirStamp of(const struct stat& st);
  bool operator==(const DirStamp& other) const;
};

// What a search showed of a file besides its device and inode. Some file systems
// number inodes by path (sshfs, many FUSE and network mounts): a file replaced there
// keeps the number and differs only in these. The change time is not among them: a
// mode or owner changed by another program (to let the file go, before a Retry)
// changes it, and sshfs keeps none.
struct FileFacts {
  std::int64_t size = -1;
  std::int64_t mtime_ns = 0;

  static FileFacts of(const struct stat& st);
  bool operator==(const FileFacts& other) const = default;
};

// The entries of one host directory and their DOS names.
class DirTable {
 public:
  static constexpr std::uint32_t none = NameTable::none;

  // What a search showed of an entry's file, and its attribute memo. Only the entries
  // that have any hold one: most of a large directory is never shown.
  struct Entry {
    bool reported = false;  // a search reported it: dev and ino are the file it showed
    // H, S and A as last read from the extended attribute (present false: it was not
    // there), good while the file's change time is still `attr_ctime_ns`.
    bool attr_present = false;
    std::uint8_t attr_bits = 0;
    std::int64_t attr_ctime_ns = -1;
    dev_t dev = 0;
    ino_t ino = 0;
    FileFacts facts;  // with dev and ino, the file the name reported
  };

  // Builds the table of `hosts` (every name but "." and ".."), each with its DT_*
  // type, keeping the names in `kept` (parallel, or empty).
  DirTable(std::string dir, std::span<const std::string_view> hosts, std::span<const std::uint8_t> types,
           std::span<const KeptName> kept);
  // The same of the names back to back in `names`, name i ending at `ends[i]`: the
  // table keeps `names` as it is, so that a large directory's names are never copied.
  DirTable(std::string dir, std::string names, std::vector<std::uint32_t> ends, std::span<const std::uint8_t> types,
           std::span<const KeptName> kept);

  const std::string& dir() const { return dir_; }
  DirStamp stamp;               // of the directory when the table last agreed with it
  std::int64_t synced_ns = 0;   // wall-clock time of that agreement
  // Whether the directory lies in a mapped drive, its links followed: worked out once
  // for this table (a link on the way that changes makes the path another directory).
  int inside = -1;  // -1 not known yet, 0 no, 1 yes
  // The host's watch on the directory (-1: none, change times alone tell), and
  // whether it reported a change that the table does not know of.
  int watch = -1;
  bool stale = false;
  // The file system the directory lies on: whether its watches can be trusted, and
  // where it keeps H, S and A.
  FsKind kind;
  std::uint64_t serial = 0;  // tells this table from a later one of the same directory

  // The live entry that shows as `name`, or none.
  std::uint32_t find(const FcbName& name) const;
  // The live entry called `host` on the host, or none.
  std::uint32_t find_host(std::string_view host) const;
  std::string_view host(std::uint32_t i) const;
  const FcbName& name(std::uint32_t i) const { return names_[i]; }
  // What entry i showed, given a record of its own for what is written to it; the
  // record stays where it is for the life of the table.
  Entry& entry(std::uint32_t i);
  // What entry i showed, or a record of nothing shown.
  const Entry& entry(std::uint32_t i) const;
  std::uint8_t type(std::uint32_t i) const { return entries_[i].type; }  // the listing's DT_* value
  bool removed(std::uint32_t i) const { return entries_[i].removed; }
  std::uint32_t size() const { return static_cast<std::uint32_t>(entries_.size()); }

  // An entry made through the layer, shown as `name`; gives its number.
  std::uint32_t add(std::string_view host, const FcbName& name, std::uint8_t type);
  void remove(std::uint32_t i);

  // Counts the changes made through add() and remove(): a search that saw another
  // count finds its place again by name.
  std::uint64_t version() const { return version_; }

  // The live entries in DOS name order (the order of a search).
  std::span<const std::uint32_t> order();
  // The first position in order() whose name comes after `name`.
  std::size_t position_after(const FcbName& name);

  // What every live entry shows as, for a later table of the same directory.
  struct Shown {
    std::string_view host;
    FcbName name;
    const Entry* entry;
  };
  template <typename Visit>
  void each_live(Visit visit) const {
    for (std::uint32_t i = 0; i < size(); ++i) {
      if (!entries_[i].removed) visit(Shown{host(i), names_[i], &entry(i)});
    }
  }

  // Bytes the table holds, near enough for a memory bound.
  std::size_t bytes() const;

 private:
  void lay_out(std::vector<std::uint32_t> ends, std::span<const std::uint8_t> types, std::span<const KeptName> kept);
  std::uint32_t find_laid_out(const FcbName& name) const;
  void index_host(std::uint32_t i);
  std::size_t host_slot(std::string_view host, std::uint64_t hash) const;
  void grow_host_index();

  std::string dir_;
  std::string arena_;  // the host names back to back, as the host listed them, then those added
  // Where an entry's host name lies, its type and whether it is gone.
  struct Slot {
    std::uint32_t host_offset = 0;
    std::uint8_t host_length = 0;  // a host name has at most 255 bytes
    std::uint8_t type = 0;
    bool removed = false;  // gone through the layer; its name may pass on
    // Found by its host name through the index: its DOS name is not the one its host
    // name gives by itself, or it was added later.
    bool by_host = false;
  };
  static_assert(sizeof(Slot) == 8);
  std::vector<Slot> entries_;
  // The records of what entries showed, in chunks of neighbours, made when one of
  // them is written: a search shows entries in their order, so that most of a large
  // directory never shown has none. A record stays put while others are made.
  static constexpr std::size_t shown_chunk = 64;
  using ShownChunk = std::array<Entry, shown_chunk>;
  std::vector<std::unique_ptr<ShownChunk>> shown_;
  std::size_t shown_bytes() const;
  std::vector<FcbName> names_;
  std::size_t in_name_order_ = 0;  // the entries laid out in name order, the first ones
  NameTable by_name_;              // of the entries added after those
  std::vector<std::uint32_t> by_host_;  // open addressing over the host names of those marked by_host
  std::size_t by_host_count_ = 0;       // the entries put in it
  std::size_t live_ = 0;
  std::vector<std::uint32_t> order_;
  bool order_valid_ = false;
  std::uint64_t version_ = 0;
};

// The DOS names a directory showed, remembered compactly after its table was given
// up, so that a name keeps its alias for the run of the program (the hashes of the
// host names that showed their natural name, and the others with theirs), and the
// files that searches reported under them, for the identity check.
struct NameMemo {
  struct Reported {
    FcbName name;
    dev_t dev;
    ino_t ino;
    FileFacts facts;
  };
  std::vector<std::uint64_t> natural;  // sorted
  std::vector<std::pair<std::uint64_t, FcbName>> placed;  // sorted by hash
  std::vector<Reported> reported;  // sorted by name
  std::size_t bytes() const;
  bool empty() const { return natural.empty() && placed.empty() && reported.empty(); }
  // What `host` showed, or held false when the memo does not know it.
  KeptName recall(std::string_view host) const;
  // The file last reported under `name`, or null.
  const Reported* reported_as(const FcbName& name) const;
};
std::uint64_t host_name_hash(std::string_view host);

// The tables kept, most recently used first, within a bound on their bytes. The
// tables of the directories shown on the drives and of those on the way to them
// (pinned) are always kept; the others give way, oldest first, when the bound is
// passed. A table given up leaves a memo of
// its names, itself kept within a bound of its own.
class DirCache {
 public:
  DirCache(std::size_t table_budget, std::size_t memo_budget)
      : table_budget_(table_budget), memo_budget_(memo_budget) {}

  // The table of `dir`, or null; a table found counts as used.
  std::shared_ptr<DirTable> find(const std::string& dir);
  // Puts `table` in place of any older table of its directory and applies the bound,
  // never to `table` itself.
  void insert(std::shared_ptr<DirTable> table);
  // Forgets the table of `dir` (it no longer agrees with the host).
  void erase(const std::string& dir);
  // The directories whose tables are never given up; applies the bound.
  void pin(std::vector<std::string> dirs);
  // The memo of `dir`, handed over and forgotten (a new table carries it on), or an
  // empty one.
  NameMemo take_memo(const std::string& dir);
  // The table of `dir` without counting it as used, or null.
  DirTable* peek(const std::string& dir) const;
  // Told of every table that leaves the cache (given up, forgotten or replaced).
  std::function<void(DirTable&)> on_leave;
  void clear();

  std::size_t table_bytes() const;  // of the unpinned tables
  std::size_t memo_bytes() const { return memo_bytes_; }

 private:
  using Order = std::list<std::shared_ptr<DirTable>>;
  bool pinned(const std::string& dir) const;
  void apply_bound(const DirTable* keep);
  void remember_names(const DirTable& table);
  void trim_memos();

  std::size_t table_budget_;
  std::size_t memo_budget_;
  Order order_;  // most recently used first
  std::unordered_map<std::string, Order::iterator> by_dir_;
  std::vector<std::string> pinned_;
  std::list<std::pair<std::string, NameMemo>> memos_;  // most recent first
  std::size_t memo_bytes_ = 0;
};

}  // namespace corvina::platform
