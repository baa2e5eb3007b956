#include "common/program_values.h"

namespace corvina {

std::uint8_t* listing_buffer = nullptr;
std::size_t listing_buffer_size = 0;

std::uint16_t entry_capacity = 0;
std::int16_t release_number = 0;
std::uint8_t verify_pref = 1;
std::uint8_t saved_verify = 0;
std::int16_t start_drive = 0;
std::string start_dir;
std::string help_topic;
std::int16_t popup_frame_color = 0;
std::int16_t popup_text_color = 0;
std::int16_t help_frame_color = 0;
std::int16_t help_text_color = 0;
std::uint8_t startup_text_attr = 0x07;
std::string command_highlighted_name;
std::vector<std::string> command_marked_names;

void reset_shared_values() {
  listing_buffer = nullptr;
  listing_buffer_size = 0;
  entry_capacity = 0;
  release_number = 0;
  verify_pref = 1;
  saved_verify = 0;
  start_drive = 0;
  start_dir.clear();
  help_topic.clear();
  popup_frame_color = 0;
  popup_text_color = 0;
  help_frame_color = 0;
  help_text_color = 0;
  startup_text_attr = 0x07;
  command_highlighted_name.clear();
  command_marked_names.clear();
}

}  // namespace corvina
