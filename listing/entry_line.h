#pragma once
// Rows of the listing and the record of the listing on the screen.
#include <array>
#include <cstdint>
#include <string>

#include "common/program_values.h"

namespace corvina {

// The text of one 56-byte row of the listing, code page 437: the 46 columns the
// window and the printout show, then a NUL. The row's typed facts lie beside it
// (listing/row_facts.h).
using EntryLine = std::array<char, 56>;

// Columns of a file or directory row.
inline constexpr int col_mark = 0;
inline constexpr int col_name = 2;        // 12 characters, the padded name
inline constexpr int col_size = 15;       // 8 characters, the size or "<DIR>"
inline constexpr int col_date = 24;       // 17 characters, date and time
inline constexpr int col_attrs = 41;      // 4 characters, H R S A or dots
inline constexpr int visible_width = 46;  // what the window and the printout show

struct DirView {
  char attr_text[5] = {};
  EntryLine remembered_row = {};
  char search_path[80] = {};
  char file_spec[13] = {};
  std::int16_t row_count = 0;
  std::int16_t first_sortable = 0;
  std::int16_t highlight_index = 0;
};

// Row i of the listing in the work block.
EntryLine& listing_row(int index);

// Row kinds, decided by the row's text.
bool row_is_drive(const EntryLine& row);
bool row_is_parent(const EntryLine& row);
bool row_is_dir(const EntryLine& row);
bool row_is_file(const EntryLine& row);  // none of the three tags

// Both rewrite the text in place; the buffer holds at least 13 characters, since a
// short name without a blank comes back one character longer ("DOS" gives "DOS.").
void pad_name(char* name);    // DOS name -> 12-character padded form
void unpad_name(char* text);  // padded form -> DOS name
// The exact size of a file row of the listing; 0 for the other kinds.
double entry_size(const EntryLine& row);
// The name column of a file or directory row in DOS form (NAME.EXT, NAME.), the
// name the file operations hand to DOS.
std::string row_dos_name(const EntryLine& row);
int count_drives();
int drive_b_present();

// 0 when read (completely or up to entry_capacity rows), -17 when broken off.
int read_directory(DirView& view, MarkTotals& totals, int frame_color, int text_color);

// The drive-slot count and the B flag are worked out once a program run; this
// forgets them (a new program run, or a test).
void forget_drive_slots();

}  // namespace corvina
