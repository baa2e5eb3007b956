#pragma once
// Printing one text file on the standard printer, in pages of 65 lines with a
// header on each and lines folded at 80 columns under their own indentation.
namespace corvina {

inline constexpr int print_done = 0;      // taken by the printer, stopped with Esc, or not there to open
inline constexpr int print_skipped = 1;   // Continue at the first printer check, or Abort at a later one
inline constexpr int print_stop_all = 2;  // Abort at the first printer check: print none of the files left

// `name` is a DOS name relative to the current directory; the colours are those of
// the printer error dialog.
int print_file(const char* name, int frame_color, int text_color);

}  // namespace corvina
