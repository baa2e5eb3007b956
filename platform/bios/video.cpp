/*
 * Models text memory as pairs of character and attribute bytes, with range checks in front of cell
 * and page access. The spans from segment_memory and page cover the same bytes, so direct writes
 * and cell writes see each other. A scroll moves cells of page 0 and also logs the move under a
 * running number.
 */
#include "platform/bios/video.h"

#include <algorithm>

namespace corvina::platform {

namespace {
// A monochrome adapter carries one 4 KB page of text memory; a colour adapter 16 KB.
constexpr std::size_t mono_memory_bytes = Video::page_bytes;

// Row 1, column 2 gives (80 + 2) * 2 = 164; callers check the range first.
std::size_t cell_offset(int row, int col) {
  return (static_cast<std::size_t>(row) * Video::columns + static_cast<std::size_t>(col)) * 2;
}
}  // namespace

Video::Video() {
  for (std::size_t i = 0; i < memory_.size(); i += 2) {
    memory_[i] = ' ';
    memory_[i + 1] = 0x07;
  }
}

std::span<std::uint8_t> Video::segment_memory(std::uint16_t seg) {
  if (seg != segment()) return {};
  std::span<std::uint8_t> all(memory_);
  return mode_ == 7 ? all.first(mono_memory_bytes) : all;
}

std::uint8_t Video::read_crt_status(std::uint16_t /*port*/) {
  crt_toggle_ ^= 0x01;
  return crt_toggle_;
}

Cell Video::cell(int row, int col) const {
  if (row < 0 || row >= rows || col < 0 || col >= columns) return {};
  const std::size_t at = cell_offset(row, col);
  return {memory_[at], memory_[at + 1]};
}

void Video::put_cell(int row, int col, Cell c) {
  if (row < 0 || row >= rows || col < 0 || col >= columns) return;
  const std::size_t at = cell_offset(row, col);
  memory_[at] = c.ch;
  memory_[at + 1] = c.attr;
}

std::span<const std::uint8_t> Video::page(int n) const {
  if (n < 0 || n >= pages) return {};
  return std::span<const std::uint8_t>(memory_).subspan(static_cast<std::size_t>(n) * page_bytes,
                                                         page_bytes);
}

std::span<std::uint8_t> Video::page(int n) {
  if (n < 0 || n >= pages) return {};
  return std::span<std::uint8_t>(memory_).subspan(static_cast<std::size_t>(n) * page_bytes,
                                                   page_bytes);
}

// A row off the screen yields 80 blanks, since cell returns a default Cell there.
std::string Video::row_text(int row) const {
  std::string text(columns, ' ');
  for (int col = 0; col < columns; ++col) text[col] = static_cast<char>(cell(row, col).ch);
  return text;
}

void Video::set_cursor(int row, int col) {
  cursor_row_ = std::clamp(row, 0, 255);
  cursor_col_ = std::clamp(col, 0, 255);
}

void Video::scroll(bool up, int lines, int top, int left, int bottom, int right,
                   std::uint8_t attr) {
  // The BIOS cuts the window to the screen.
  top = std::max(top, 0);
  left = std::max(left, 0);
  bottom = std::min(bottom, rows - 1);
  right = std::min(right, columns - 1);
  if (top > bottom || left > right) return;
  const int height = bottom - top + 1;
  if (lines <= 0 || lines >= height) lines = height;  // clears the whole window
  // Record n sits in slot n % 64, so scroll number 64 overwrites number 0. The entry is made after
  // clipping, and a clear is logged with the full height.
  scrolls_[scroll_count_++ % kept_scrolls] = {up, lines, top, left, bottom, right};

  const auto copy_row = [&](int from, int to) {
    for (int col = left; col <= right; ++col) put_cell(to, col, cell(from, col));
  };
  const auto blank_row = [&](int row) {
    for (int col = left; col <= right; ++col) put_cell(row, col, {' ', attr});
  };
  // Copying starts at the edge the rows move towards, so a source row is read before it is
  // overwritten. In a window of rows 0 to 4 moved up by 2, rows 2, 3 and 4 go to 0, 1 and 2, then
  // rows 3 and 4 are blanked.
  if (up) {
    for (int row = top; row + lines <= bottom; ++row) copy_row(row + lines, row);
    for (int row = bottom - lines + 1; row <= bottom; ++row) blank_row(row);
  } else {
    for (int row = bottom; row - lines >= top; --row) copy_row(row - lines, row);
    for (int row = top; row < top + lines; ++row) blank_row(row);
  }
}

}  // namespace corvina::platform
