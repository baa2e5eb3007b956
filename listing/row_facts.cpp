// The storage of the rows' typed facts.
#include "listing/row_facts.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <new>

#include "common/program_values.h"
#include "common/work_regions.h"

namespace corvina {

namespace {

// Room for `held` rows' facts, from the allocator: a large request is mapped afresh
// and its pages cost memory only once rows are written to them.
struct facts_storage {
  row_facts* facts = nullptr;
  std::size_t held = 0;

  void make_room(std::size_t rows) {
    if (rows <= held) return;
    const std::size_t wanted = std::max<std::size_t>(rows, entry_capacity);
    void* grown = std::realloc(facts, wanted * sizeof(row_facts));
    if (grown == nullptr) throw std::bad_alloc();
    facts = static_cast<row_facts*>(grown);
    held = wanted;
  }
  void release() {
    std::free(facts);
    facts = nullptr;
    held = 0;
  }
};

facts_storage storage;

}  // namespace

row_facts& listing_facts(int index) {
  assert(index >= 0);
  storage.make_room(static_cast<std::size_t>(index) + 1);
  return storage.facts[index];
}

row_facts& facts_of(const entry_line& row) {
  const std::span<std::uint8_t> rows = work_rows_area();
  const auto* at = reinterpret_cast<const std::uint8_t*>(&row);
  assert(at >= rows.data() && at < rows.data() + rows.size() &&
         (at - rows.data()) % sizeof(entry_line) == 0);
  return listing_facts(static_cast<int>(static_cast<std::size_t>(at - rows.data()) / sizeof(entry_line)));
}

row_view listing_view(int index) { return {listing_row(index), listing_facts(index)}; }

void move_listing_rows(int to, int from, int count) {
  if (count <= 0) return;
  const auto n = static_cast<std::size_t>(count);
  std::memmove(&listing_row(to), &listing_row(from), sizeof(entry_line) * n);
  storage.make_room(static_cast<std::size_t>(std::max(to, from)) + n);
  std::memmove(storage.facts + to, storage.facts + from, sizeof(row_facts) * n);
}

void release_listing_facts() { storage.release(); }

}  // namespace corvina
