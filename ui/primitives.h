#pragma once
// Text-mode primitives: cursor, scrolling, attributes, beep, answer keys, direct
// video writes and popup boxes. Coordinates are 1-based unless said otherwise.
#include <string_view>

namespace corvina {

void place_cursor(int column, int row);  // column 0, row 0 parks the cursor
// BIOS scroll by one line: function 6 up, 7 down; rows 0-based, columns 1-based.
inline constexpr int bios_scroll_up = 6;
inline constexpr int bios_scroll_down = 7;
void scroll_lines(int function, int top, int bottom, int left, int right, int attr);
int make_attr(int foreground, int background);
int attr_foreground(int attr);
int attr_background(int attr);
int shift_state();
int dos_major_version();
void beep();
int get_answer_key();
void direct_write(int row, int column, const char* text, int attr, int page);
// Forgets the video segment, port and columns that direct_write took at its first call.
void reset_direct_writer();
void popup_box(int top, int left, int height, int width, int frame_color, int text_color,
               int restore, int shadow, int save_offset);

// Console output at the cursor in the current text attribute.
void set_text_attr(int attr);
void write_text(std::string_view text);
// Text shown as it stands: control codes show their glyphs instead of acting.
void write_glyphs(std::string_view text);
// One character in one cell (1-based), the cursor left where it is.
void write_cell(int column, int row, char ch, int attr);
void write_format(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace corvina
