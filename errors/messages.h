#pragma once
// Message dialogs selected by message code.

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

}  // namespace corvina
