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
struct FactsStorage {
  FactsStorage() = default;
  ~FactsStorage() { release(); }
  // The struct owns a raw block; a copy would free the same block a second time.
  FactsStorage(const FactsStorage&) = delete;
  FactsStorage& operator=(const FactsStorage&) = delete;

  RowFacts* facts = nullptr;
  std::size_t held = 0;

  void make_room(std::size_t rows) {
    if (rows <= held) return;
    // The first request already takes room for entry_capacity rows, so a listing within that
    // capacity is not reallocated as it grows.
    const std::size_t wanted = std::max<std::size_t>(rows, program().entry_capacity);
    void* grown = std::realloc(facts, wanted * sizeof(RowFacts));
    // A failed realloc leaves the old block alone, and `facts` and `held` still describe it when
    // the exception leaves.
    if (grown == nullptr) throw std::bad_alloc();
    facts = static_cast<RowFacts*>(grown);
    held = wanted;
  }
  void release() {
    std::free(facts);
    facts = nullptr;
    held = 0;
  }
};

FactsStorage& storage() { return program_part<FactsStorage>(); }

}  // namespace

// The reference holds only until the storage grows or is released. Facts of a row not yet written
// are uninitialized.
RowFacts& listing_facts(int index) {
  assert(index >= 0);
  FactsStorage& kept = storage();
  kept.make_room(static_cast<std::size_t>(index) + 1);
  return kept.facts[index];
}

// Turns the row's address into its index, so a copy of a row held elsewhere must not be passed;
// only the assert catches that.
RowFacts& facts_of(const EntryLine& row) {
  const std::span<std::uint8_t> rows = work_rows_area();
  const auto* at = reinterpret_cast<const std::uint8_t*>(&row);
  assert(at >= rows.data() && at < rows.data() + rows.size() &&
         (at - rows.data()) % sizeof(EntryLine) == 0);
  return listing_facts(static_cast<int>(static_cast<std::size_t>(at - rows.data()) / sizeof(EntryLine)));
}

RowView listing_view(int index) { return {listing_row(index), listing_facts(index)}; }

void move_listing_rows(int to, int from, int count) {
  if (count <= 0) return;
  const auto n = static_cast<std::size_t>(count);
  std::memmove(&listing_row(to), &listing_row(from), sizeof(EntryLine) * n);
  FactsStorage& kept = storage();
  // Room must reach the end of the higher range before either pointer is formed: moving 5 rows
  // from 0 to 1 needs 6 places.
  kept.make_room(static_cast<std::size_t>(std::max(to, from)) + n);
  std::memmove(kept.facts + to, kept.facts + from, sizeof(RowFacts) * n);
}

void release_listing_facts() { storage().release(); }

}  // namespace corvina
