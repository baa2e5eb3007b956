#pragma once
// The size column of a file row, also for sizes that need more than its 8 places.
//
// Sizes below 100,000,000 bytes are written right-aligned in decimal. A larger size
// is written as a unit letter and a right-aligned count: "M" and the whole millions
// of bytes below 10^13 ("M   1234" for 1,234,567,890), "T" and the whole 10^12s
// from there on. The exact size stays in the row's facts (listing/row_facts.h).
#include <cstdint>

namespace corvina {

inline constexpr std::uint64_t large_size_from = 100'000'000;

// Writes the 8 characters of the size column (no NUL).
void format_size_column(std::uint64_t size, char out[8]);

}  // namespace corvina
