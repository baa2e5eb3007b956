// The texts of the message dialog and the prompt lines of the response modes.
#include <algorithm>

#include "errors/messages.h"

namespace corvina {

// Unused lines must come last, because the first empty row receives the prompt: two lines put it
// in row 2, three in row 3.
const std::array<MessageText, 8> message_table{{
    {msg_listing_truncated, {"Limited available memory -", "Directory listing truncated.", ""}},
    {msg_disk_full, {"Disk full - insert new", "disk in drive.", ""}},
    {msg_same_directory, {"Cannot copy or move files", "to current directory.", ""}},
    {msg_help_not_here, {"Help file not in current directory", "Search drives for help file ?", ""}},
    {msg_read_aborted, {"Cannot read directory", "User aborted function", ""}},
    {msg_help_too_large, {"Help file too large -", "See manual for maximun file size.", ""}},
    {msg_target_exists,
     {"Target file exists - Select:", "(S)kip one - Skip (A)ll", "(R)eplace older file(s)"}},
    {msg_release_number, {"Release number", "", ""}},
}};

// Keys are upper case to match what get_answer_key returns. A prompt over 35 characters would be
// cut. The S, A and R of the last mode are explained by the lines of msg_target_exists, not by its
// prompt.
const std::array<ResponseModeKeys, 5> response_modes{{
    {respond_retry_abort, "(R)etry  (A)bort", "RA"},
    {respond_any_key, "Press any key to continue", ""},
    {respond_continue_abort, "(C)ontinue  (A)bort", "CA"},
    {respond_retry_abort_continue, "(R)etry  (A)bort  (C)ontinue", "RAC"},
    {respond_target_exists, "Overwrite (1) (O)verwrite all", "SAR1O"},
}};

const MessageText* find_message(int code) {
  auto it = std::ranges::find(message_table, code, &MessageText::code);
  return it == message_table.end() ? nullptr : &*it;
}

const ResponseModeKeys& find_response_mode(int mode) {
  auto it = std::ranges::find(response_modes, mode, &ResponseModeKeys::mode);
  // The second search ends because respond_any_key is in the table; without that entry this would
  // recurse forever.
  if (it == response_modes.end()) return find_response_mode(respond_any_key);
  return *it;
}

}  // namespace corvina
