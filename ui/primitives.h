#pragma once
// Text-mode primitives: cursor, scrolling, attributes, beep, answer keys, direct
// video writes and popup boxes. Coordinates are 1-based unless said otherwise.
#include <cstddef>
#include <string_view>

#include "common/beep.h"
#include "common/work_regions.h"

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
// Ctrl held and nothing else: no Shift, Alt, lock or Insert state (the shift state is
// exactly 4). Esc read so is Ctrl+Esc.
inline bool ctrl_alone_held() { return shift_state() == 4; }
int dos_major_version();
// beep() is declared in common/beep.h, included above.
int get_answer_key();
// The same, and for a key without a character (0) its scan code in `scan_code`, so
// that a single-key dialog can tell F1 from the other function keys; 0 otherwise.
int get_answer_key(int& scan_code);
// Between two steps of a long command: reads one key if one is waiting and tells
// whether it was Esc; any other key is dropped. Never waits.
bool esc_key_waiting();
void direct_write(int row, int column, const char* text, int attr, int page);
// Forgets the video segment, port and columns that direct_write took at its first call.
void reset_direct_writer();
// A framed box over the screen: its top left cell, its size without the shadow, and
// the work region, held for as long as the box is open, where the cells under it
// (the shadow's included) are kept. Without room there it is drawn all the same and
// closed without a save.
struct PopupBox {
  int top = 0;
  int left = 0;
  int height = 0;
  int width = 0;
  int frame_color = 0;
  int text_color = 0;
  bool shadow = true;                 // one row below and two columns right, in grey on black
  const RegionLease* save = nullptr;  // none: nothing is kept, and closing puts nothing back
};
// Keeps the cells under the box and draws it.
void open_popup_box(const PopupBox& box);
// Puts back the cells the box covered.
void close_popup_box(const PopupBox& box);
// The bytes a popup box saves: the box with its shadow, character and attribute.
constexpr std::size_t box_save_bytes(int height, int width) {
  return static_cast<std::size_t>(width + 2) * static_cast<std::size_t>(height + 1) * 2;
}

// Console output at the cursor in the current text attribute.
void set_text_attr(int attr);
void write_text(std::string_view text);
// Text shown as it stands: control codes show their glyphs instead of acting.
void write_glyphs(std::string_view text);
// One character in one cell (1-based), the cursor left where it is.
void write_cell(int column, int row, char ch, int attr);
void write_format(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace corvina
