#pragma once
// Values that outlive one dialog or one run of the browser, and the record of the
// marks and disk figures that the listing, marking and status-panel code share.
#include <cstddef>
#include <cstdint>
#include <string>

namespace corvina {

// The far work block and its fixed regions (byte offsets).
extern std::uint8_t* listing_buffer;  // null while no browser runs
extern std::size_t listing_buffer_size;
inline constexpr std::size_t region_screen = 0;        // screen capture, browser box save, copy buffer
inline constexpr std::size_t region_dialog_save = 1000; // message, error and help boxes
inline constexpr std::size_t region_help_text = 2600;
inline constexpr std::size_t region_viewer_text = 4000;
inline constexpr std::size_t region_top_rows = 9600;   // screen rows 1 and 2
inline constexpr std::size_t region_rows = 11000;      // the entry_line array
inline constexpr std::size_t listing_buffer_max = 64984;
inline constexpr std::size_t listing_buffer_min = 25784;

extern std::uint16_t entry_capacity;
extern std::int16_t release_number;
extern std::uint8_t verify_pref;   // 1 on
extern std::uint8_t saved_verify;  // the DOS verify state found at the browser's start
extern std::int16_t start_drive;   // 0 for A
extern std::string start_dir;      // a backslash and the directory as DOS reports it
extern std::string help_topic;     // at most 9 characters
extern std::int16_t popup_frame_color;
extern std::int16_t popup_text_color;
extern std::int16_t help_frame_color;
extern std::int16_t help_text_color;
extern std::uint8_t startup_text_attr;  // the console attribute when the program started

// Puts every value above back to its value at program start.
void reset_program_values();

// Sort order codes.
inline constexpr std::int16_t sort_none = 0;
inline constexpr std::int16_t sort_date = 1;
inline constexpr std::int16_t sort_alpha = 2;
inline constexpr std::int16_t sort_time = 3;
inline constexpr std::int16_t sort_ext = 4;
inline constexpr std::int16_t sort_size = 5;

struct mark_totals {
  std::int16_t marked_count = 0;
  std::int16_t sort_order = 0;
  double listing_bytes = 0;
  double marked_bytes = 0;
  double used_bytes = 0;
  double total_bytes = 0;
  double free_bytes = 0;
};

// Mark column values of a row.
inline constexpr char mark_set = static_cast<char>(251);
inline constexpr char mark_clear = ' ';
inline constexpr char mark_failed = '*';

}  // namespace corvina
