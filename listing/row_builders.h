#pragma once
// Writing the rows of the listing from what a directory search found.
#include <cstdint>

#include "listing/entry_line.h"

namespace corvina {

void make_drive_row(entry_line& row, char letter);
void make_parent_row(entry_line& row);
// A file row (with its size) or a directory row ("<DIR>"), with the date and time,
// the attribute letters and the two hidden keys. Column 55 is left 0.
void make_entry_row(entry_line& row, const char* dos_name, bool is_dir, std::uint64_t size,
                    std::uint16_t dos_date, std::uint16_t dos_time, std::uint8_t attrib);
// The date and time column (month/day/year's last two digits, 12-hour time) and the
// two hidden keys of a file or directory row, from DOS date and time words; the
// rest of the row stays.
void set_row_date_time(entry_line& row, std::uint16_t dos_date, std::uint16_t dos_time);

}  // namespace corvina
