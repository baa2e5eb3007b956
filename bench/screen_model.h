#pragma once
// What a terminal shows, kept from the bytes a program writes to it: a libvterm
// screen of the terminal's size, which interprets every sequence that ncurses
// emits for an xterm (cursor moves, scroll regions, erases, repeats, colours, the
// alternate screen).
#include <vterm.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/bios/cp437.h"

namespace corvina::bench_support {

class ScreenModel {
 public:
  // How a cell looks, as one comparable number: colours and the attributes shown.
  using Look = std::uint64_t;
  struct Cell {
    char32_t ch = U' ';
    Look look = 0;
  };

  ScreenModel(int rows, int columns) : rows_(rows), columns_(columns), vt_(vterm_new(rows, columns)) {
    if (vt_ == nullptr) throw std::runtime_error("vterm_new");
    vterm_set_utf8(vt_, 1);
    // What the terminal would send: kept only while a key is asked for (the answers
    // to queries are typed by the terminal helper).
    vterm_output_set_callback(
        vt_,
        [](const char* bytes, size_t size, void* self) {
          auto* model = static_cast<ScreenModel*>(self);
          if (model->keying_) model->keyed_.append(bytes, size);
        },
        this);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
  }
  ~ScreenModel() { vterm_free(vt_); }
  ScreenModel(const ScreenModel&) = delete;
  ScreenModel& operator=(const ScreenModel&) = delete;

  int rows() const { return rows_; }
  int columns() const { return columns_; }

  void feed(std::string_view bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

  // The bytes this terminal sends for a key, in the modes the program has set (a
  // cursor key after the program asked for application cursor keys is ESC O B, as
  // a real terminal sends it).
  std::string key(VTermKey key, VTermModifier mod = VTERM_MOD_NONE) {
    keyed_.clear();
    keying_ = true;
    vterm_keyboard_key(vt_, key, mod);
    keying_ = false;
    return keyed_;
  }

  // 0-based.
  Cell cell(int row, int column) const {
    VTermScreenCell c{};
    vterm_screen_get_cell(screen_, VTermPos{row, column}, &c);
    Cell out;
    out.ch = c.chars[0] == 0 ? U' ' : static_cast<char32_t>(c.chars[0]);
    out.look = color_key(c.fg) | color_key(c.bg) << 27 | static_cast<Look>(c.attrs.bold) << 54 |
               static_cast<Look>(c.attrs.underline) << 55 | static_cast<Look>(c.attrs.blink) << 57 |
               static_cast<Look>(c.attrs.reverse) << 58;
    return out;
  }

  // The text of a row in UTF-8, for messages.
  std::string row_text(int row) const {
    std::string out;
    for (int col = 0; col < columns_; ++col) platform::append_utf8(out, cell(row, col).ch);
    return out;
  }

 private:
  // 27 bits: the colour's type and default flags, then its index or red, green, blue.
  static Look color_key(const VTermColor& c) {
    const Look type = c.type & (VTERM_COLOR_TYPE_MASK | VTERM_COLOR_DEFAULT_MASK);
    if (VTERM_COLOR_IS_INDEXED(&c)) return type | static_cast<Look>(c.indexed.idx) << 3;
    return type | static_cast<Look>(c.rgb.red) << 3 | static_cast<Look>(c.rgb.green) << 11 |
           static_cast<Look>(c.rgb.blue) << 19;
  }

  int rows_;
  int columns_;
  VTerm* vt_;
  VTermScreen* screen_ = nullptr;
  bool keying_ = false;
  std::string keyed_;
};

}  // namespace corvina::bench_support
