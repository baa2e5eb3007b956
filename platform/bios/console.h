#pragma once
// The console library of the runtime, on top of the video adapter and the keyboard:
// text attribute, output at the cursor, clear screen, rectangles, key reads.
// Coordinates are 1-based: columns 1 to 80, rows 1 to 25.
#include <cstdint>
#include <string_view>

#include "platform/bios/keyboard.h"
#include "platform/bios/video.h"

namespace corvina::platform {

inline constexpr int cursor_none = 0;
inline constexpr int cursor_solid = 1;
inline constexpr int cursor_normal = 2;

class Console {
 public:
  Console(Video& video, Keyboard& keyboard) : video_(video), keyboard_(keyboard) {}

  void set_text_attr(int attr) { attr_ = static_cast<std::uint8_t>(attr); }
  int text_attr() const { return attr_; }

  void gotoxy(int column, int row);  // moves the BIOS cursor; off the screen: ignored
  int wherex() const;
  int wherey() const;
  // Writes bytes at the cursor in the text attribute, advancing, wrapping at column
  // 80 and scrolling at the bottom; CR, LF, BEL and BS act as a console does.
  void write(std::string_view text);
  // Writes the bytes as the characters they show, control codes included: nothing
  // acts on the cursor or the speaker (the glyphs of code page 437 1 to 31 and 127).
  void write_glyphs(std::string_view text);
  void clear_screen();  // blanks in the text attribute, cursor to 1,1

  // Rectangles as character/attribute pairs, row by row (inclusive corners).
  void save_rect(int left, int top, int right, int bottom, std::uint8_t* dest) const;
  void restore_rect(int left, int top, int right, int bottom, const std::uint8_t* src);

  void set_cursor_shape(int shape);

  // The speaker that a BEL written to the console sounds; none: BEL is silent.
  void connect_speaker(Speaker* speaker) { speaker_ = speaker; }

  int getch();   // key without echo: the character, or 0 and then the scan code
  bool kbhit();  // a key is waiting
  void discard_waiting();  // drops every key waiting, the scan code of one half read too

 private:
  Video& video_;
  Keyboard& keyboard_;
  std::uint8_t attr_ = 0x07;
  int pending_scan_ = -1;
  Speaker* speaker_ = nullptr;

  void advance_line();
  void put_and_advance(std::uint8_t byte);
};

}  // namespace corvina::platform
