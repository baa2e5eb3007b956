#pragma once
// The file viewer: one text file on the whole screen, 23 lines at a time and 80 of
// its 255 columns at a time.
#include <cstdint>

namespace corvina {

inline constexpr int viewer_rows = 23;
inline constexpr int viewer_last_page = 500;
inline constexpr int viewer_slide = 25;        // columns per Left or Right
inline constexpr int viewer_last_column = 175;  // the largest column offset
inline constexpr std::uint8_t viewer_text_attr = 0x07;
inline constexpr std::uint8_t viewer_status_attr = 0x70;

// What view_file gives back besides 0 (left with Esc).
inline constexpr int view_stop_all = -17;  // Ctrl+Esc: view none of the files after this one
inline constexpr int view_failed = -1;     // cannot be opened, or a position cannot be read or set

// Views the file `name` (a DOS name relative to the current directory). The screen
// is left as the viewer drew it; the caller puts back what was there.
int view_file(const char* name);

}  // namespace corvina
