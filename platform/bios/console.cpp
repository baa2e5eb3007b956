#include "platform/bios/console.h"

#include "platform/bios/key_table.h"

namespace corvina::platform {

namespace {
constexpr int last_row = Video::rows - 1;
constexpr int last_col = Video::columns - 1;
constexpr int bell_hertz = 800;

bool on_screen(int column, int row) {
  return column >= 1 && column <= Video::columns && row >= 1 && row <= Video::rows;
}
}  // namespace

void Console::gotoxy(int column, int row) {
  if (on_screen(column, row)) video_.set_cursor(row - 1, column - 1);
}

int Console::wherex() const { return video_.cursor_col() + 1; }
int Console::wherey() const { return video_.cursor_row() + 1; }

// Moves the cursor one row down, scrolling the screen when it is on the last row.
void Console::advance_line() {
  if (video_.cursor_row() < last_row) {
    video_.set_cursor(video_.cursor_row() + 1, video_.cursor_col());
  } else {
    video_.scroll(true, 1, 0, 0, last_row, last_col, attr_);
  }
}

void Console::put_and_advance(std::uint8_t byte) {
  const int row = video_.cursor_row();
  const int col = video_.cursor_col();
  video_.put_cell(row, col, {byte, attr_});
  if (col < last_col) {
    video_.set_cursor(row, col + 1);
  } else {
    video_.set_cursor(row, 0);
    advance_line();
  }
}

void Console::write_glyphs(std::string_view text) {
  if (!video_.cursor_on_screen()) video_.set_cursor(0, 0);
  for (const char c : text) put_and_advance(static_cast<std::uint8_t>(c));
}

void Console::write(std::string_view text) {
  // Output while the cursor is parked off the screen starts at the top left.
  if (!video_.cursor_on_screen()) video_.set_cursor(0, 0);
  for (const char c : text) {
    const auto byte = static_cast<std::uint8_t>(c);
    const int row = video_.cursor_row();
    const int col = video_.cursor_col();
    switch (byte) {
      case '\r':
        video_.set_cursor(row, 0);
        break;
      case '\n':  // a line feed only: the column stays
        advance_line();
        break;
      case '\a':
        if (speaker_ != nullptr) {
          speaker_->sound(bell_hertz);
          speaker_->nosound();
        }
        break;
      case '\b':
        if (col > 0) video_.set_cursor(row, col - 1);
        break;
      default:
        put_and_advance(byte);
    }
  }
}

void Console::clear_screen() {
  video_.scroll(true, 0, 0, 0, last_row, last_col, attr_);
  video_.set_cursor(0, 0);
}

void Console::save_rect(int left, int top, int right, int bottom, std::uint8_t* dest) const {
  for (int row = top; row <= bottom; ++row) {
    for (int col = left; col <= right; ++col, dest += 2) {
      if (!on_screen(col, row)) continue;  // cells off the screen keep their slot
      const Cell c = video_.cell(row - 1, col - 1);
      dest[0] = c.ch;
      dest[1] = c.attr;
    }
  }
}

void Console::restore_rect(int left, int top, int right, int bottom, const std::uint8_t* src) {
  for (int row = top; row <= bottom; ++row) {
    for (int col = left; col <= right; ++col, src += 2) {
      if (on_screen(col, row)) video_.put_cell(row - 1, col - 1, {src[0], src[1]});
    }
  }
}

void Console::set_cursor_shape(int shape) { video_.set_cursor_shape(shape); }

int Console::getch() {
  if (pending_scan_ >= 0) {
    const int scan = pending_scan_;
    pending_scan_ = -1;
    return scan;
  }
  const std::uint16_t code = keyboard_.read_key();
  const int ch = code & 0xFF;
  const int scan = code >> 8;
  // Character 0, or 0xE0 from an enhanced key, announces a scan code. A 0xE0 with no
  // scan code is the character itself, typed on the numeric pad.
  if (ch == key_char::extended_lead || (ch == key_char::grey_lead && scan != 0)) {
    pending_scan_ = scan;
    return 0;
  }
  return ch;
}

bool Console::kbhit() { return pending_scan_ >= 0 || keyboard_.key_waiting(); }

void Console::discard_waiting() {
  pending_scan_ = -1;
  keyboard_.discard_waiting();
}

}  // namespace corvina::platform
