#pragma once
// The bytes that take a terminal from the frame it shows to the next one, written by
// the front end itself rather than through curses, which spends more than it needs
// on a frame: only the cells that changed, reached by the cheapest cursor move (or by
// writing again the few unchanged cells in between), one attribute change per run of
// cells that share their look, erase to the end of the line where that is the
// cheaper way to blank it, and lines that the program moved up or down moved by the
// terminal (a scrolling region) when that leaves fewer bytes than drawing them again.
//
// The encoder keeps its own copy of what the terminal shows, its attributes, its
// cursor and its scrolling region; forget() is for the moments when something else
// may have written to the terminal (a command, a resize), after which the next
// frame is drawn whole. The sequences are those of ECMA-48 (xterm, tmux, the Linux
// console and all their kin); which of the optional ones the terminal has comes in
// TerminalCaps, from terminfo.
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/bios/cga_colors.h"

namespace corvina::platform {

// One cell as the terminal shows it: a character (one column wide) and its look in
// the colour model's numbers (-1: the terminal's default colour).
struct ScreenCell {
  char32_t ch = U' ';
  CellLook look;
  bool operator==(const ScreenCell&) const = default;
};

// What a line feed does on this terminal's output path (the tty's output flags).
enum class LineFeed {
  unusable,     // translated into something else
  down,         // one line down, the same column
  down_return,  // one line down to the first column (ONLCR: the tty writes CR LF)
};

struct TerminalCaps {
  bool back_space = true;        // cub1 is ^H
  bool plain_return = true;   // CR reaches the terminal as it is
  LineFeed line_feed = LineFeed::unusable;
  bool relative_moves = false;   // cuf cub cud cuu: CSI n C, D, B, A
  bool absolute_column = false;   // hpa: CSI n G
  bool absolute_row = false;      // vpa: CSI n d
  bool erase_line = false;       // el: CSI K
  bool erase_uses_background = false;  // bce: erased cells take the current background
  bool scroll_region = false;    // csr (CSI t;b r) with indn and rin (CSI n S, T)
  bool margins = false;          // left and right margin mode (DECSLRM) is on
  bool pending_wrap = true;      // xenl: a write to the last column leaves the cursor there
  bool direct_colors = false;    // colour numbers are 0xRRGGBB (CSI 38;2;r;g;b m)
  std::string hide_cursor;       // civis
  std::string show_cursor;       // cnorm
  std::string strong_cursor;     // cvvis (or cnorm)
};

// A rectangle of the screen whose lines the program moved by `lines` (up when
// positive): a hint of what the terminal could move instead of drawing.
struct MovedLines {
  int top = 0;
  int left = 0;
  int bottom = 0;
  int right = 0;
  int lines = 0;
};

// Where the cursor is to stand after the frame, and how it looks.
enum class CursorLook { hidden, normal, strong };
struct CursorWish {
  int row = 0;
  int col = 0;
  CursorLook look = CursorLook::hidden;
};

class ScreenEncoder {
 public:
  // A terminal of rows x columns, of which nothing is known yet.
  void reset(const TerminalCaps& caps, int rows, int columns);
  // What the terminal offers changed (it answered a query), not what it shows.
  void set_caps(const TerminalCaps& caps) { caps_ = caps; }
  // The terminal may show anything: the next frame is drawn whole.
  void forget() { known_ = false; }
  int rows() const { return rows_; }
  int columns() const { return columns_; }

  // The bytes that show `next` (rows x columns cells, row by row), the cursor as
  // wished. `moved` names lines the program scrolled since the last frame.
  std::string frame(std::span<const ScreenCell> next, const CursorWish& cursor,
                    std::optional<MovedLines> moved = std::nullopt);

  // The bytes that leave the terminal in its plain state (whole scrolling region,
  // plain attributes, the cursor shown, at the top left corner), before others
  // write to it; the encoder then knows nothing of the screen.
  std::string release();

  // The cost in bytes of a string on the terminal's line (LF may become CR LF).
  std::size_t cost(const std::string& bytes) const;

 private:
  TerminalCaps caps_;
  int rows_ = 0;
  int columns_ = 0;
  bool known_ = false;
  std::vector<ScreenCell> cells_;
  // The rest of what is known of the terminal, copied for each way of drawing tried.
  struct State {
    CellLook pen;
    bool pen_known = false;
    int row = 0;
    int col = 0;  // columns_: the last column was written, the wrap is pending
    bool cursor_known = false;
    int region_top = 0;
    int region_bottom = 0;
    bool region_known = false;
    CursorLook look = CursorLook::normal;
    bool look_known = false;
  };
  State state_;
  // The columns a character takes on the terminal; anything but one leaves the
  // cursor where the encoder cannot follow it. wcwidth's answers are kept, as each
  // cell of a frame asks.
  bool one_column(char32_t ch) const;
  // Below first_far_char (code page 437's characters and their neighbours) by the
  // character's number, found in one step for each cell; the rest in the map.
  static constexpr char32_t first_far_char = 0x3000;
  mutable std::vector<std::int8_t> near_widths_;
  mutable std::map<char32_t, bool> widths_;

  struct Drawing;
  friend struct Drawing;
};

}  // namespace corvina::platform
