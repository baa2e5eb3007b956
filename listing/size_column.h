#pragma once
// The size column of a file row, also for sizes that need more than its 8 places.
//
// Sizes below 100,000,000 bytes are written right-aligned in decimal. A larger size
// is written as a unit letter and a right-aligned count: "M" and the whole millions
// of bytes below 10^13 ("M   1234" for 1,234,567,890), "T" and the whole 10^12s
// from there on. Letters sort after digits and blanks and M before T, so the text
// order of the column stays the order of the sizes.
//
// The exact large sizes are kept in a table that read_directory fills: a row finds
// its size again by the text of its size column and the rank byte in column 55,
// which numbers the different exact sizes sharing that text, smallest first. Both
// travel with the row when it is copied, sorted or moved, and neither changes when
// the row's name, date or attributes are edited.
#include <cstdint>

#include "listing/entry_line.h"

namespace corvina {

inline constexpr std::uint64_t large_size_from = 100'000'000;

// Writes the 8 characters of the size column (no NUL).
void format_size_column(std::uint64_t size, char out[8]);

// True when the size column holds the unit-letter form.
bool size_is_large(const entry_line& row);

// The building of the table by read_directory: forget the previous listing, note a
// row whose size is large, move the noted rows down one place (a row was inserted
// above them), and rank the noted rows and keep their sizes once the read is over.
void clear_large_sizes();
void note_large_size(int row_index, std::uint64_t size);
void shift_large_sizes();
void rank_large_sizes();

// The exact size of a large-size row, or, for a row that the table does not know,
// the amount its text shows.
double large_size_of(const entry_line& row);

}  // namespace corvina
