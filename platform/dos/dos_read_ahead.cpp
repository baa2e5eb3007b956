// A search in a large directory reads the entries it will report next in one batch,
// which the host may spread over several threads; read_entry() then takes each
// entry's facts from the batch. Small directories are read entry by entry as before.
#include "platform/dos/dos_state.h"

namespace corvina::platform {

void Dos::State::read_entries_ahead(const Search& search, DirTable& table, std::size_t position) {
  const std::span<const std::uint32_t> order = table.order();
  const std::size_t first = position - 2;  // positions 0 and 1 are "." and ".."
  if (position < 2 || first >= order.size() || order.size() - first < read_ahead_from) return;
  read_ahead.clear();
  std::vector<std::string_view> names;
  names.reserve(std::min(order.size() - first, read_ahead_batch));
  for (std::size_t p = first; p < order.size() && names.size() < read_ahead_batch; ++p) {
    const std::uint32_t index = order[p];
    if (!fcb_matches(search.pattern, table.name(index))) continue;
    read_ahead.entries.push_back(index);
    names.push_back(table.host(index));
  }
  const int dir_fd = names.size() >= read_ahead_from ? tables.hold_open(search.drive, table) : -1;
  if (dir_fd < 0) {
    read_ahead.clear();
    return;
  }
  read_ahead.table_serial = table.serial;
  read_ahead.facts.resize(names.size());
  // The attributes of a file system that keeps its own are read entry by entry.
  const char* attr = table.kind.store == AttrStore::user_xattr ? dos_attrib_xattr : nullptr;
  fs.stat_entries(dir_fd, table.dir(), names, attr, read_ahead.facts);
}

}  // namespace corvina::platform
