#pragma once
// Message dialogs selected by message code.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace corvina {

inline constexpr int msg_listing_truncated = -10;
inline constexpr int msg_disk_full = -12;
inline constexpr int msg_same_directory = -13;
inline constexpr int msg_help_not_here = -18;
inline constexpr int msg_read_aborted = -21;
inline constexpr int msg_help_too_large = -22;
inline constexpr int msg_target_exists = -23;
inline constexpr int msg_release_number = -28;

inline constexpr int respond_retry_abort = 1;
inline constexpr int respond_any_key = 2;
inline constexpr int respond_continue_abort = 4;
inline constexpr int respond_retry_abort_continue = 5;
inline constexpr int respond_target_exists = -24;

// Shows the code's lines and the mode's prompt; returns the closing key, upper-cased.
int message_dialog(int code, int frame_color, int text_color, int response_mode);

// One code of the message table: up to three lines, unused ones empty. The second
// line of msg_release_number is filled in from release_number when shown.
struct MessageText {
  int code;
  std::array<std::string_view, 3> lines;
};
extern const std::array<MessageText, 8> message_table;
const MessageText* find_message(int code);  // null for a code not in the table

// A response mode: its prompt line and the keys that close it (empty: any key).
struct ResponseModeKeys {
  int mode;
  std::string_view prompt;
  std::string_view keys;
};
extern const std::array<ResponseModeKeys, 5> response_modes;
// The entry of `mode`; a mode not in the table is taken as respond_any_key, so that
// a dialog can always be closed.
const ResponseModeKeys& find_response_mode(int mode);

// The content of a message or error box: five rows of at most 35 characters, filled
// from the top; the first empty row ends the content.
inline constexpr std::size_t dialog_row_count = 5;
inline constexpr std::size_t dialog_row_width = 35;
using DialogRows = std::array<std::string, dialog_row_count>;

// Place and size of a box, 1-based, frame included.
struct DialogGeometry {
  int top;
  int left;
  int height;
  int width;
};
// For n rows whose longest has m characters: top (22 - n) / 2, left
// (left_base - m) / 2, height 2n + 1, width m + 6.
DialogGeometry dialog_box_geometry(int n, int m, int left_base);

// Puts the mode's prompt after the filled rows, shows them centred and double-spaced
// in a shadowed popup box saved at region_dialog_save, parks the cursor, waits for a
// key of the mode, closes the box and returns the key. The caller beeps.
int show_dialog_rows(DialogRows& rows, int left_base, int frame_color, int text_color,
                     int response_mode);

}  // namespace corvina
