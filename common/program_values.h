#pragma once
// Values that outlive one dialog or one run of the browser, and the record of the
// marks and disk figures that the listing, marking and status-panel code share.
// With the work regions, the beep and the fatal exit they are the ground floor of
// the program: they reach nothing but the platform, and every subsystem reaches
// them. reset_program_values (program/program_reset.h) puts them back.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace corvina {

// The far work block, null while no browser runs; its regions are in
// common/work_regions.h, and every use goes through the view there.
extern std::uint8_t* listing_buffer;
extern std::size_t listing_buffer_size;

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
// The host names of the listing as it was when Ctrl+E was pressed, for the command
// line: the highlighted row's (empty on a drive or parent row) and the marked rows'.
extern std::string command_highlighted_name;
extern std::vector<std::string> command_marked_names;

// Puts the values above back to their values at program start (a part of
// reset_program_values).
void reset_shared_values();

// Sort order codes.
inline constexpr std::int16_t sort_none = 0;
inline constexpr std::int16_t sort_date = 1;
inline constexpr std::int16_t sort_alpha = 2;
inline constexpr std::int16_t sort_time = 3;
inline constexpr std::int16_t sort_ext = 4;
inline constexpr std::int16_t sort_size = 5;

struct MarkTotals {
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
