#pragma once
// The terminal front end over an adapter that holds the main screen template, with
// listing rows for its list window: for the tests and the benchmark that play the
// terminal on a pseudo-terminal.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/host/terminal.h"
#include "platform/bios/video.h"
#include "ui/layout.h"

namespace corvina::platform::pty_test {

// The list window of the template, 0-based, and its colours.
inline constexpr int list_top = 7;
inline constexpr int list_bottom = 22;
inline constexpr int list_left = 1;
inline constexpr int list_width = 46;
inline constexpr int list_right = list_left + list_width - 1;
inline constexpr std::uint8_t list_attr = 0x1F;
inline constexpr std::uint8_t bar_attr = 0x70;

// A listing row as the browser shows it: name, extension, size or kind, date, time,
// attributes. Neighbouring rows differ as much as a real listing's do.
inline std::string listing_row(int n) {
  static constexpr const char* names[] = {
      "AUTOEXEC", "COMMAND",  "CONFIG",   "README",  "BUDGET94", "Q",        "LETTERS",  "WP51",
      "PKUNZIP",  "NC",       "MOUSE",    "HIMEM",   "SETUP",    "GAMES",    "TAXES",    "X1",
      "DRIVERS",  "REPORT",   "INSTALL",  "CHKLIST", "MEMO_03",  "TOOLS",    "ARCHIVE",  "SCAN"};
  static constexpr const char* exts[] = {"BAT", "COM", "SYS", "TXT", "WK1", "", "DOC", "EXE", "DAT"};
  const std::size_t count = sizeof names / sizeof names[0];
  const unsigned h = static_cast<unsigned>(n) * 2654435761u;
  const char* name = names[static_cast<std::size_t>(n) % count];
  const char* ext = exts[(h >> 7) % (sizeof exts / sizeof exts[0])];
  char size[16];
  if ((h >> 3) % 5 == 0) {
    std::snprintf(size, sizeof size, "%s", "<DIR>");
  } else {
    std::snprintf(size, sizeof size, "%u", (h >> 9) % 2000000);
  }
  char row[80];
  std::snprintf(row, sizeof row, " %-8s %-3s %10s  %02u-%02u-%02u  %2u:%02u%c  %s", name, ext, size,
                1 + (h >> 11) % 12, 1 + (h >> 15) % 28, 80 + (h >> 19) % 20, 1 + (h >> 23) % 12,
                (h >> 5) % 60, (h & 1) ? 'p' : 'a', (h & 2) ? ".A.." : "RA.H");
  std::string text(row);
  text.resize(list_width, ' ');
  return text;
}

// Listing row `n` on screen row `screen_row` of the list window.
inline void write_row(Video& video, int screen_row, int n, std::uint8_t attr) {
  const std::string text = listing_row(n);
  for (int i = 0; i < list_width; ++i) {
    video.put_cell(screen_row, list_left + i, {static_cast<std::uint8_t>(text[static_cast<std::size_t>(i)]), attr});
  }
}

// The adapter with the template on it, the cursor parked, and the front end showing it.
struct TemplateFrontEnd {
  Video video;
  Terminal terminal;
  TemplateFrontEnd() {
    terminal.attach(video);
    std::copy(screen_template.begin(), screen_template.end(), video.page(0).begin());
    video.set_cursor(255, 255);
  }
};

}  // namespace corvina::platform::pty_test
