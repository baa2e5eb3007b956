#include "ui/primitives.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "platform/bios/key_table.h"
#include "platform/machine.h"
#include "common/program_values.h"
#include "common/work_regions.h"

namespace corvina {

namespace {

using platform::machine;

constexpr std::uint8_t shadow_attr = 0x08;
constexpr std::uint8_t box_top_left = 201, box_top_right = 187;
constexpr std::uint8_t box_bottom_left = 200, box_bottom_right = 188;
constexpr std::uint8_t box_horizontal = 205, box_vertical = 186;
constexpr std::uint8_t half_left = 221, half_right = 222;

// What direct_write learns from the adapter at its first call.
struct DirectWriter {
  std::uint16_t segment;
  std::uint16_t status_port;
  int columns;
};
struct DirectWriterPart {
  std::optional<DirectWriter> writer;
};
std::optional<DirectWriter>& direct_writer() { return program_part<DirectWriterPart>().writer; }

// The retrace wait cannot hang even if the status port stops toggling.
constexpr int retrace_wait_limit = 1 << 16;

void wait_for_retrace(platform::Video& video, std::uint16_t port) {
  int reads = 0;
  while ((video.read_crt_status(port) & 0x01) != 0 && ++reads < retrace_wait_limit) {
  }
  while ((video.read_crt_status(port) & 0x01) == 0 && ++reads < retrace_wait_limit) {
  }
}

// One cell of the box, 1-based; cells off the screen are left out.
void put(int column, int row, std::uint8_t ch, int attr) {
  machine().video.put_cell(row - 1, column - 1, {ch, static_cast<std::uint8_t>(attr)});
}

void recolour(int column, int row, std::uint8_t attr) {
  platform::Video& video = machine().video;
  platform::Cell c = video.cell(row - 1, column - 1);
  c.attr = attr;
  video.put_cell(row - 1, column - 1, c);
}

void draw_box_line(int column, int row, int width, std::uint8_t left, std::uint8_t right,
                   int attr) {
  put(column, row, left, attr);
  for (int i = 1; i < width - 1; ++i) put(column + i, row, box_horizontal, attr);
  put(column + width - 1, row, right, attr);
}

}  // namespace

void place_cursor(int column, int row) {
  // The BIOS takes bytes: column 0, row 0 becomes 255, 255, off the screen.
  machine().video.set_cursor(static_cast<std::uint8_t>(row - 1),
                             static_cast<std::uint8_t>(column - 1));
}

void scroll_lines(int function, int top, int bottom, int left, int right, int attr) {
  if (function != bios_scroll_up && function != bios_scroll_down) return;
  machine().video.scroll(function == bios_scroll_up, 1, top, left - 1, bottom, right - 1,
                         static_cast<std::uint8_t>(attr));
}

int make_attr(int foreground, int background) {
  // Bit 4 of the foreground is the blink bit 7. Combined with OR, so that a bright
  // background (8 to 15) and blink do not carry out of the byte.
  return (((foreground & 16) << 3) | ((background & 15) << 4) | (foreground & 15)) & 0xFF;
}

int attr_foreground(int attr) { return attr & 0x0F; }
int attr_background(int attr) { return (attr >> 4) & 0x0F; }

int shift_state() { return machine().keyboard.shift_state(); }

int dos_major_version() { return machine().dos.version_major(); }

int get_answer_key(int& scan_code) {
  platform::Console& con = machine().console;
  con.discard_waiting();
  int ch = con.getch();
  scan_code = 0;
  if (ch == platform::key_char::extended_lead) {
    scan_code = con.getch();  // the scan code of a key without a character
    return ch;
  }
  if (ch >= 'a' && ch <= 'z') ch -= 'a' - 'A';
  return ch;
}

int get_answer_key() {
  int scan_code = 0;
  return get_answer_key(scan_code);
}

bool esc_key_waiting() {
  platform::Keyboard& keyboard = machine().keyboard;
  return keyboard.key_waiting() && platform::char_of(keyboard.read_key()) == platform::key_char::esc;
}

void direct_write(int row, int column, const char* text, int attr, int page) {
  if (page < 0 || page > 3 || text == nullptr) return;
  platform::Video& video = machine().video;
  std::optional<DirectWriter>& writer = direct_writer();
  if (!writer) {
    const bool mono = video.mode() == 7;
    writer = DirectWriter{static_cast<std::uint16_t>(mono ? 0xB000 : 0xB800),
                                 static_cast<std::uint16_t>(mono ? 0x3BA : 0x3DA),
                                 video.text_columns()};
  }
  const DirectWriter& dw = *writer;
  long long offset = static_cast<long long>(page) * platform::Video::page_bytes +
                     (static_cast<long long>(row - 1) * dw.columns + (column - 1)) * 2;
  // The host has no interrupts to mask; the write follows the retrace wait at once.
  wait_for_retrace(video, dw.status_port);
  const std::span<std::uint8_t> memory = video.segment_memory(dw.segment);
  const auto size = static_cast<long long>(memory.size());
  for (const char* p = text; *p != '\0'; ++p, offset += 2) {
    // Text past the end of the row goes on into the next; nothing lands outside the
    // adapter's memory.
    if (offset < 0 || offset + 1 >= size) continue;
    memory[static_cast<std::size_t>(offset)] = static_cast<std::uint8_t>(*p);
    memory[static_cast<std::size_t>(offset) + 1] = static_cast<std::uint8_t>(attr);
  }
}

void reset_direct_writer() { direct_writer().reset(); }

namespace {

// The box's save area in the work block, or null where it has none or no room.
std::uint8_t* box_save_area(const PopupBox& box) {
  if (box.save == nullptr || box.height <= 0 || box.width <= 0) return nullptr;
  return box.save->first_bytes(box_save_bytes(box.height, box.width)).data();
}

}  // namespace

void close_popup_box(const PopupBox& box) {
  std::uint8_t* save = box_save_area(box);
  // The two shadow columns and the shadow row included.
  if (save != nullptr) {
    machine().console.restore_rect(box.left, box.top, box.left + box.width + 1, box.top + box.height, save);
  }
}

void open_popup_box(const PopupBox& box) {
  const int top = box.top, left = box.left, height = box.height, width = box.width;
  const int frame_color = box.frame_color, text_color = box.text_color;
  const int right = left + width + 1;  // the two shadow columns included
  const int bottom = top + height;     // the shadow row included
  if (std::uint8_t* save = box_save_area(box); save != nullptr) {
    machine().console.save_rect(left, top, right, bottom, save);
  }

  draw_box_line(left, top, width, box_top_left, box_top_right, frame_color);
  const int margin = make_attr(attr_background(frame_color), attr_background(text_color));
  for (int row = top + 1; row <= top + height - 2; ++row) {
    put(left, row, box_vertical, frame_color);
    put(left + 1, row, half_left, margin);
    for (int col = left + 2; col < left + width - 2; ++col) put(col, row, ' ', margin);
    put(left + width - 2, row, half_right, margin);
    put(left + width - 1, row, box_vertical, frame_color);
  }
  draw_box_line(left, top + height - 1, width, box_bottom_left, box_bottom_right, frame_color);

  if (box.shadow) {
    for (int col = left + 1; col <= right; ++col) recolour(col, bottom, shadow_attr);
    for (int row = top + 1; row <= bottom; ++row) {
      recolour(left + width, row, shadow_attr);
      recolour(right, row, shadow_attr);
    }
  }
}

void set_text_attr(int attr) { machine().console.set_text_attr(attr); }

void write_text(std::string_view text) { machine().console.write(text); }

void write_glyphs(std::string_view text) { machine().console.write_glyphs(text); }

void write_cell(int column, int row, char ch, int attr) { put(column, row, static_cast<std::uint8_t>(ch), attr); }

void write_format(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::va_list copy;
  va_copy(copy, args);
  const int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (length > 0) {
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<std::size_t>(length));
    write_text(text);
  }
  va_end(args);
}

}  // namespace corvina
