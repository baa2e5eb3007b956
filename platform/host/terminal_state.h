#pragma once
// The terminal front end's own record and the steps its parts share: the drawing
// (terminal_draw.cpp), the input (terminal_input.cpp) and the modes and output
// (terminal.cpp). Only the front end includes this.
#include <termios.h>

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/bios/cga_colors.h"
#include "platform/bios/key_decoder.h"
#include "platform/bios/video.h"
#include "platform/host/screen_encoder.h"
#include "platform/host_api/host_parts.h"

// curses' own type, declared here so that its macros stay out of the headers.
struct screen;

namespace corvina::platform {

struct TerminalState {
  const Video* video = nullptr;
  ColorModel model = ColorModel::monochrome;  // what the terminal can show
  bool have_original = false;
  termios original{};

  screen* curses = nullptr;
  FILE* out_file = nullptr;
  FILE* in_file = nullptr;
  bool full_screen = false;
  bool key_mode = false;   // raw input on the ordinary screen
  bool queried = false;    // the keyboard protocol query has been made
  bool answer_due = false;  // ... and its answer not yet read
  std::uint64_t answer_deadline_ms = 0;
  bool kitty = false;      // the terminal speaks the kitty keyboard protocol
  bool margins = false;    // the terminal scrolls between left and right margins

  // The frame on the terminal, for drawing only what changed.
  ScreenEncoder encoder;
  bool caps_known = false;         // the encoder has this terminal's capabilities
  std::vector<ScreenCell> grid;    // the frame being drawn
  std::string pending;             // its bytes, not yet written
  bool shown_valid = false;
  int shown_mode = -1;
  std::uint64_t scrolls_drawn = 0;  // the adapter's scrolls up to the frame on the terminal
  std::uint64_t last_present_ms = 0;

  // The screen's contents when the ordinary screen was last written to.
  std::array<std::uint8_t, Video::page_bytes> left_page{};
  int left_mode = -1;
  bool left = false;

  KeyDecoder decoder;
  std::deque<Key> early;  // keys that came while the terminal answered the query
  std::uint64_t last_byte_ms = 0;
};

namespace terminal_parts {

inline constexpr int in_fd = 0;
inline constexpr int out_fd = 1;
inline constexpr int err_fd = 2;

std::uint64_t now_ms();
// Every byte to the terminal (host_io::write_fully), its failure dropped.
void write_all(int fd, std::string_view bytes);
// A terminfo string without its padding ($<5>), or empty.
std::string terminfo_string(const char* name);

// terminal_draw.cpp
void create_screen(TerminalState& s);
void sync_size(TerminalState& s);            // the size the kernel has; curses follows
void draw_frame(TerminalState& s);           // the changed cells and the cursor, as bytes pending
void refresh_screen(TerminalState& s);       // the pending bytes onto the terminal
void update_caps(TerminalState& s);          // after the terminal answered what it has
void enter_curses();                         // curses takes up its modes and the alternate screen
void end_curses(TerminalState& s);           // the encoder's state given up; curses leaves its modes
void redraw_whole(TerminalState& s);         // the next frame repaints everything
void ring_bell();
void delete_screen(TerminalState& s);

// terminal_input.cpp
void set_key_mode(TerminalState& s, bool on);
void reapply_key_mode(TerminalState& s);  // after something else may have changed the modes
void read_input(TerminalState& s, bool hang_up_on_end);
void ask_terminal(TerminalState& s);   // the keyboard protocol query, answered meanwhile
void await_answer(TerminalState& s);   // what it answered, or its time is up

// terminal.cpp
void enter_full_screen(TerminalState& s);
void handle_wake(TerminalState& s);  // what the signal handlers left to do
// Whether the screen changed since the ordinary screen was last written to.
bool page_changed(const TerminalState& s);

}  // namespace terminal_parts

}  // namespace corvina::platform
