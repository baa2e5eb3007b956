#pragma once
// The tables of the host directories the DOS services work from, kept in step with
// the host: a table is read when a directory is first needed and again when it has
// changed (its watch reported a change, or its change times moved), and the layer's
// own changes update it in place. Also the one directory held open while a search
// stats its entries.
#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/dos/dir_cache.h"
#include "platform/dos/host_gate.h"

namespace corvina::platform {

// Times in nanoseconds since the epoch: a host time, and the wall clock now.
inline std::int64_t ns_of(const struct timespec& t) {
  return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}
inline std::int64_t wall_clock_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}
// A directory changed less than this long before a table of it was read may change
// again with the same change times (file systems keep them as coarsely as 2 seconds):
// a search over the whole directory reads such a table's names again.
inline constexpr std::int64_t settle_ns = 3'000'000'000;

class DirTables {
 public:
  // The tables of directories not shown on a drive are kept within this many bytes;
  // the memos of the names of directories given up, within the second bound.
  static constexpr std::size_t table_budget = 1024 * 1024;
  static constexpr std::size_t memo_budget = 1024 * 1024;

  explicit DirTables(const HostGate& gate);
  ~DirTables();
  DirTables(const DirTables&) = delete;
  DirTables& operator=(const DirTables&) = delete;

  // The table of the host directory `dir` on `drive`, read again when the directory
  // changed (and, for a search over all of it, `whole`, when it had not settled). 0 or
  // the DOS error; `missing` tells that the directory itself is not there.
  int table_for(int drive, const std::string& dir, Access access, bool whole, std::shared_ptr<DirTable>& out,
                bool* missing = nullptr);

  // After a change through the layer in `table`'s directory: the table agrees with the
  // directory as it now is. The host's reports of the layer's own changes, named with
  // expect_own_change() before, do not make a table stale.
  void expect_own_change(const DirTable& table, std::string_view host_name);
  void table_changed(int drive, DirTable& table);
  // After the layer changed the file of `table`'s entry `index` at `path` (its mode,
  // attributes, date, data or name): the entry reports the file as it now is.
  void own_change_made(DirTable& table, std::uint32_t index, const std::string& path);

  // Forgets the table of `dir` (it no longer agrees with the host).
  void forget(const std::string& dir) { cache_.erase(dir); }
  // The directories whose tables are never given up: those shown on the drives.
  void pin(std::vector<std::string> dirs) { cache_.pin(std::move(dirs)); }
  // Forgets every table and closes the directory held open.
  void clear();

  // The directory of `table` held open for stat'ing its entries relative to it: its
  // descriptor, or -1 when it cannot be opened (the entries are stat'ed by their
  // whole paths). Opening another closes the one held before.
  int hold_open(int drive, const DirTable& table);
  // The descriptor held open for `table`, or -1.
  int held_for(const DirTable& table) const { return held_fd_ >= 0 && held_serial_ == table.serial ? held_fd_ : -1; }

 private:
  std::shared_ptr<DirTable> read_table(const std::string& dir, const DirStamp& stamp, std::int64_t started,
                                       std::shared_ptr<DirTable> older, std::string names,
                                       std::vector<std::uint32_t> ends, std::span<const std::uint8_t> types);
  FsKind kind_of_directory(const std::string& dir);
  void watch(DirTable& table, int watch_id);
  void stop_watching(DirTable& table);
  void take_host_changes();
  void close_held();

  const HostGate& gate_;
  HostFs& fs_;
  DirCache cache_{table_budget, memo_budget};
  std::uint64_t next_serial_ = 1;
  // Watches on the directories of the tables: which tables each watch serves, and the
  // layer's own changes the host is still to report.
  std::unordered_map<int, std::vector<std::string>> watched_;
  struct OwnChange {
    int watch;
    std::string name;
    std::string dir;  // the path whose table was updated
  };
  std::vector<OwnChange> expected_;
  std::uint64_t held_serial_ = 0;
  int held_fd_ = -1;
};

}  // namespace corvina::platform
