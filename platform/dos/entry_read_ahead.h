#pragma once
// What a search in a large directory has read ahead of where it is: the stat and the
// attribute of the next entries it will report, read in one batch (on several threads
// where the host does so). Each is taken once, by the entry it belongs to, when the
// search comes to it; what failed in the batch is read again by the search itself,
// so that the user meets a troubled disk as before.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/host_api/host_fs.h"

namespace corvina::platform {

// A search reads ahead where this many entries or more are still to come, at most
// `read_ahead_batch` at a time.
inline constexpr std::size_t read_ahead_from = 256;
inline constexpr std::size_t read_ahead_batch = 4096;

struct EntryReadAhead {
  std::uint64_t table_serial = 0;  // the table the entries are of
  std::vector<std::uint32_t> entries;
  std::vector<HostEntryFacts> facts;
  std::size_t taken = 0;

  // What was read of `index` of the table `serial`, taken; null when it was not read
  // ahead (or was taken already).
  const HostEntryFacts* take(std::uint64_t serial, std::uint32_t index) {
    if (serial != table_serial || taken >= entries.size() || entries[taken] != index) return nullptr;
    return &facts[taken++];
  }
  bool holds(std::uint64_t serial, std::uint32_t index) const {
    return serial == table_serial && taken < entries.size() && entries[taken] == index;
  }
  void clear() {
    table_serial = 0;
    entries.clear();
    facts.clear();
    taken = 0;
  }
};

}  // namespace corvina::platform
