#pragma once
// Writing the rows of the listing, text and facts, from what a directory search found.
#include <cstdint>

#include "listing/entry_line.h"
#include "listing/row_facts.h"

namespace corvina {

// The text of a row apart from the listing.
void make_drive_row(EntryLine& row, char letter);
void make_parent_row(EntryLine& row);
// A file row (with its size) or a directory row ("<DIR>"), with the date and time and
// the attribute letters.
void make_entry_row(EntryLine& row, const char* dos_name, bool is_dir, std::uint64_t size,
                    std::uint16_t dos_date, std::uint16_t dos_time, std::uint8_t attrib);
// The facts that go with those rows.
RowFacts tag_facts(RowKind kind);
RowFacts entry_facts(bool is_dir, std::uint64_t size, std::uint16_t dos_date, std::uint16_t dos_time,
                      std::uint8_t attrib);

// Row `index` of the listing, text and facts.
void put_drive_row(int index, char letter);
void put_parent_row(int index);
void put_entry_row(int index, const char* dos_name, bool is_dir, std::uint64_t size, std::uint16_t dos_date,
                   std::uint16_t dos_time, std::uint8_t attrib);

// Edits of a row of the listing, its text and its facts together: the date and time
// column (month/day/year's last two digits, 12-hour time) from DOS date and time
// words, and the H, R, S and A letters from attribute bits (the other bits stay).
void set_row_date_time(EntryLine& row, std::uint16_t dos_date, std::uint16_t dos_time);
void set_row_attributes(EntryLine& row, std::uint8_t attrib);

}  // namespace corvina
