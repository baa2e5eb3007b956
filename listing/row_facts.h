#pragma once
// The typed facts of the listing's rows: what each row is, its exact size, its DOS
// date, time and attributes. They lie beside the rows' text, row i's at place i, and
// move with the text whenever rows move (sorting, inserting, removing). Sorting and
// the byte totals read these; the text is what the window and the printout show.
#include <cstdint>

#include "listing/entry_line.h"

namespace corvina {

enum class RowKind : std::uint8_t { file, directory, parent, drive };

// Trivial, so that the listing's storage can come from the allocator untouched: the
// pages of rows that are never written cost no memory.
struct RowFacts {
  std::uint64_t size;     // bytes of a file; 0 for every other kind
  std::uint16_t date;     // DOS date word
  std::uint16_t time;     // DOS time word
  std::uint8_t attrib;    // DOS attribute bits as the search reported them
  RowKind kind;
};

// A row and its facts, wherever they lie.
struct RowView {
  const EntryLine& text;
  const RowFacts& facts;
};

// The facts of row `index` of the listing (0 to entry_capacity - 1).
RowFacts& listing_facts(int index);
// The facts of a row that lies in the listing, found by its place there.
RowFacts& facts_of(const EntryLine& row);
RowView listing_view(int index);

// Moves `count` rows, text and facts, from place `from` to place `to` (the ranges may
// overlap).
void move_listing_rows(int to, int from, int count);

// Gives back the memory of the facts: the listing is read afresh, or the work block
// is given up.
void release_listing_facts();

}  // namespace corvina
