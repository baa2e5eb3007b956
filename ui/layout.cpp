#include "ui/layout.h"

#include <array>
#include <cstdint>
#include <string>

#include "platform/machine.h"
#include "common/fatal_exit.h"
#include "common/work_regions.h"
#include "ui/primitives.h"

namespace corvina {

namespace {

constexpr int screen_columns = 80;
constexpr int screen_rows = 25;
constexpr int scanned_rows = 24;  // the bottom row holds no markers
constexpr int markers_needed = 9;
constexpr int capture_bytes = screen_columns * screen_rows * 2;
constexpr int path_line_width = 46;

// What each marker letter sets: the marker cell's row and column, the attribute of
// the letter cell and of the marker cell. A letter not in the table sets nothing.
struct MarkerRule {
  char letter;
  std::int16_t LayoutPos::*row;
  std::int16_t LayoutPos::*column;
  std::int16_t LayoutColors::*letter_color;
  std::int16_t LayoutColors::*marker_color;
};

constexpr MarkerRule marker_rules[] = {
    {'p', &LayoutPos::path_row, nullptr, &LayoutColors::path_color, nullptr},
    {'d', &LayoutPos::list_top, &LayoutPos::list_left, &LayoutColors::list_color, nullptr},
    {'s', &LayoutPos::status_row, &LayoutPos::status_col, &LayoutColors::status_color, nullptr},
    {'b', nullptr, nullptr, &LayoutColors::bar_color, nullptr},
    {'r', nullptr, nullptr, &LayoutColors::panel_color, nullptr},
    {'e', nullptr, nullptr, &LayoutColors::popup_text_color, &LayoutColors::popup_frame_color},
    {'h', nullptr, nullptr, &LayoutColors::help_text_color, &LayoutColors::help_frame_color},
    {'k', &LayoutPos::keys_row, &LayoutPos::keys_col, &LayoutColors::keys_color, nullptr},
    {'t', &LayoutPos::list_bottom, nullptr, nullptr, nullptr},
};

const MarkerRule* rule_for(std::uint8_t letter) {
  for (const MarkerRule& rule : marker_rules)
    if (static_cast<std::uint8_t>(rule.letter) == letter) return &rule;
  return nullptr;
}

struct Position {
  int row = 0;
  int column = 0;
};

// Places the cursor and writes `count` blanks in `attr`. A position that a missing
// marker left at 0 is off the screen and gets nothing.
void blank_at(int column, int row, int count, int attr) {
  if (column < 1 || column > screen_columns || row < 1 || row > screen_rows) return;
  place_cursor(column, row);
  set_text_attr(attr);
  write_text(std::string(static_cast<std::size_t>(count), ' '));
}

void blank_markers(const LayoutColors& colors, const LayoutPos& pos, Position bar_marker) {
  for (int row = pos.list_top; row <= pos.list_top + 3; ++row)
    blank_at(pos.list_left, row, 2, colors.list_color);
  blank_at(bar_marker.column, bar_marker.row, 2, colors.list_color);
  blank_at(pos.list_left, pos.list_bottom, 2, colors.list_color);
  blank_at(pos.list_left, pos.path_row, path_line_width, colors.path_color);
  blank_at(pos.status_col, pos.status_row, 2, colors.status_color);
  blank_at(pos.status_col, pos.status_row + 1, 2, colors.status_color);
  blank_at(pos.keys_col, pos.keys_row, 2, colors.keys_color);
  place_cursor(0, 0);
}

}  // namespace

void scan_layout(LayoutColors& colors, LayoutPos& pos) {
  platform::Machine& m = platform::machine();
  const int mode = m.video.mode();
  if (mode == 0 || mode == 1) fatal_exit(fatal_40_columns);

  // The capture goes to the start of the work block; without one, to a local copy.
  std::array<std::uint8_t, capture_bytes> local{};
  static_assert(capture_bytes == region_screen_save.size);
  const RegionLease capture(region_screen_save);
  const std::span<std::uint8_t> block_area = capture.bytes();
  std::uint8_t* screen = block_area.empty() ? local.data() : block_area.data();
  m.console.save_rect(1, 1, screen_columns, screen_rows, screen);

  int found = 0;
  Position bar_marker;
  for (int cell = 0; cell < scanned_rows * screen_columns; ++cell) {
    if (screen[cell * 2] != '~') continue;
    const int letter_cell = cell + 1;  // for column 80: the first cell of the next row
    const std::uint8_t letter = screen[letter_cell * 2];
    const std::int16_t marker_attr = screen[cell * 2 + 1];
    const std::int16_t letter_attr = screen[letter_cell * 2 + 1];
    const auto row = static_cast<std::int16_t>(cell / screen_columns + 1);
    const auto column = static_cast<std::int16_t>(cell % screen_columns + 1);
    ++found;
    if (const MarkerRule* rule = rule_for(letter)) {
      if (rule->row != nullptr) pos.*rule->row = row;
      if (rule->column != nullptr) pos.*rule->column = column;
      if (rule->letter_color != nullptr) colors.*rule->letter_color = letter_attr;
      if (rule->marker_color != nullptr) colors.*rule->marker_color = marker_attr;
      if (letter == 'b') bar_marker = {row, column};
    }
    // Blanked in the copy, so that the letter cell is not read as a marker in turn.
    screen[cell * 2] = ' ';
    screen[letter_cell * 2] = ' ';
    if (found == markers_needed) {
      blank_markers(colors, pos, bar_marker);
      return;
    }
  }
  fatal_exit(fatal_few_markers);
}

}  // namespace corvina
