#pragma once
// Rows of the listing and the record of the listing on the screen.
#include <array>
#include <cstdint>

#include "shell/program_values.h"

namespace corvina {

// One 56-byte row of the listing, code page 437 text.
using entry_line = std::array<char, 56>;

struct dir_view {
  char attr_text[5] = {};
  entry_line remembered_row = {};
  char search_path[80] = {};
  char file_spec[13] = {};
  std::int16_t row_count = 0;
  std::int16_t first_sortable = 0;
  std::int16_t highlight_index = 0;
};

// Row i of the listing in the work block.
entry_line& listing_row(int index);

// Row kinds, decided by the row's text.
bool row_is_drive(const entry_line& row);
bool row_is_parent(const entry_line& row);
bool row_is_dir(const entry_line& row);

void pad_name(char* name);    // DOS name -> 12-character padded form
void unpad_name(char* text);  // padded form -> DOS name
double entry_size(const entry_line& row);
int count_drives();
int drive_b_present();

// 0 when read (completely or up to entry_capacity rows), -17 when broken off.
int read_directory(dir_view& view, mark_totals& totals, int frame_color, int text_color);

// The drive-slot count and the B flag are worked out once a program run; this
// forgets them (a new program run, or a test).
void forget_drive_slots();

}  // namespace corvina
