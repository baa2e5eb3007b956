#pragma once
// The text video adapter: four pages of 80x25 character/attribute cells, the cursor,
// the BIOS scroll and the video mode. Page 0 is what the terminal shows.
#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace corvina::platform {

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0x07;
  bool operator==(const Cell&) const = default;
};

// One BIOS scroll of a window of page 0, as the adapter was asked for it (after the
// window was cut to the screen): the terminal front end moves the same lines on the
// terminal instead of drawing them again.
struct ScrollRecord {
  bool up = true;
  int lines = 0;  // the lines moved; the window's height or more: the window cleared
  int top = 0;
  int left = 0;
  int bottom = 0;
  int right = 0;
};

class Video {
 public:
  static constexpr int columns = 80;
  static constexpr int rows = 25;
  static constexpr int pages = 4;
  static constexpr int page_bytes = 4096;

  Video();

  // Video mode (BIOS 10h/0Fh): 3 colour 80 columns, 7 monochrome, 0 and 1 40 columns.
  int mode() const { return mode_; }
  void set_mode(int mode) { mode_ = mode; }
  int text_columns() const { return (mode_ == 0 || mode_ == 1) ? 40 : 80; }
  // Segment at which the adapter shows its memory: 0xB000 in mode 7, else 0xB800.
  std::uint16_t segment() const { return mode_ == 7 ? 0xB000 : 0xB800; }
  // The text memory behind a segment, or an empty span when no memory answers there.
  std::span<std::uint8_t> segment_memory(std::uint16_t segment);
  // CRT status port (0x3DA colour, 0x3BA mono): bit 0 toggles on every read, so
  // a retrace wait always ends.
  std::uint8_t read_crt_status(std::uint16_t port);

  // Cells of page 0 (rows and columns 0-based).
  Cell cell(int row, int col) const;
  void put_cell(int row, int col, Cell c);
  std::span<const std::uint8_t> page(int n) const;
  std::span<std::uint8_t> page(int n);
  std::string row_text(int row) const;  // page 0, the 80 characters as bytes

  // BIOS cursor (10h/02h) on page 0, 0-based. A position off the screen (row 255,
  // column 255) parks the cursor: it is then hidden.
  void set_cursor(int row, int col);
  int cursor_row() const { return cursor_row_; }
  int cursor_col() const { return cursor_col_; }
  bool cursor_on_screen() const { return cursor_row_ < rows && cursor_col_ < columns; }
  // Cursor shape as the console library sets it: 0 none, 1 solid, 2 normal (underline).
  int cursor_shape() const { return cursor_shape_; }
  void set_cursor_shape(int shape) { cursor_shape_ = shape; }

  // BIOS 10h functions 06h (up) and 07h (down): 0-based inclusive window; lines 0
  // clears the window. New lines are blanks in `attr`.
  void scroll(bool up, int lines, int top, int left, int bottom, int right, std::uint8_t attr);

  // The scrolls so far, counted from the adapter's start; the last `kept_scrolls` of
  // them can be read back, by their number (count - 1 is the latest).
  static constexpr std::uint64_t kept_scrolls = 64;
  std::uint64_t scroll_count() const { return scroll_count_; }
  ScrollRecord scroll_record(std::uint64_t number) const { return scrolls_[number % kept_scrolls]; }

 private:
  std::array<std::uint8_t, pages * page_bytes> memory_{};
  int mode_ = 3;
  int cursor_row_ = 0;
  int cursor_col_ = 0;
  int cursor_shape_ = 2;
  std::uint8_t crt_toggle_ = 0;
  std::array<ScrollRecord, kept_scrolls> scrolls_{};
  std::uint64_t scroll_count_ = 0;
};

}  // namespace corvina::platform
