#pragma once
// The searches find first has opened and find next goes on with: where each one
// stands in the table of its directory. DOS has no end to a search; the oldest open
// one gives way when too many are open.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos/dir_cache.h"
#include "platform/dos/dos_dates.h"
#include "platform/dos/dos_names.h"

namespace corvina::platform {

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

class Searches {
 public:
  static constexpr std::size_t open_limit = 32;

  // The number a new search is known by (never 0).
  std::uint32_t new_id();
  // Keeps `search` open for find next.
  void keep(Search search);
  // The open search `id`, or null.
  Search* find(std::uint32_t id);
  void end(std::uint32_t id);
  void clear() { open_.clear(); }

 private:
  std::vector<Search> open_;  // oldest first
  std::uint32_t next_id_ = 1;
};

}  // namespace corvina::platform
