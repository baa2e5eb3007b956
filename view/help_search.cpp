// The search for the help file: through a directory tree, subdirectories
// first, and over the drives from C: up.
#include <string>

#include "errors/critical.h"
#include "errors/dos_call.h"
#include "errors/messages.h"
#include "platform/machine.h"
#include "view/help.h"
#include "view/help_file.h"
#include "view/help_search.h"
#include "listing/entry_line.h"
#include "common/program_values.h"
#include "ui/primitives.h"

namespace corvina {

namespace {

constexpr std::uint8_t any_file_attrs =
    platform::attr_read_only | platform::attr_hidden | platform::attr_system;

// One search call, and whether a critical error ended it.
struct SearchCall {
  bool found;
  bool critical;
};

SearchCall find_first(const std::string& pattern, std::uint8_t attrs, platform::FindData& dta) {
  const auto [found, error] =
      critical_call([&] { return platform::machine().dos.find_first(pattern, attrs, dta); });
  return {found, error != 0};
}

SearchCall find_next(platform::FindData& dta) {
  const auto [found, error] = critical_call([&] { return platform::machine().dos.find_next(dta); });
  return {found, error != 0};
}

// Only a plain directory is entered: one with any other attribute bit is passed over.
bool is_plain_subdirectory(const platform::FindData& dta) {
  return dta.attrib == platform::attr_directory && dta.name[0] != '.';
}

}  // namespace

HelpSearch find_help_file(std::string& path) {
  platform::FindData dta;
  SearchCall call = find_first(path + "*.*", platform::attr_directory, dta);
  if (!call.found && call.critical) return HelpSearch::critical_error;
  while (call.found) {
    if (is_plain_subdirectory(dta)) {
      std::string below = path + dta.name + "\\";
      // An error below the top directory is not reported: the search goes on.
      HelpSearch result = find_help_file(below);
      if (result == HelpSearch::found) {
        path = below;
        return result;
      }
      if (result == HelpSearch::broken_off) return result;
    }
    call = find_next(dta);
    if (!call.found && call.critical) return HelpSearch::critical_error;
  }
  if (esc_key_waiting()) return HelpSearch::broken_off;
  call = find_first(path + std::string(help_file_name), any_file_attrs, dta);
  if (call.found) return HelpSearch::found;
  return call.critical ? HelpSearch::critical_error : HelpSearch::not_found;
}

bool search_drives_for_help(std::string& file_path) {
  constexpr int first_drive = 2;  // C:
  const char* not_available = "Help file not available";
  int last_drive = count_drives();
  for (int drive = first_drive; drive <= last_drive;) {
    if (esc_key_waiting()) return false;
    std::string dir = std::string(1, static_cast<char>('A' + drive)) + ":\\";
    switch (find_help_file(dir)) {
      case HelpSearch::found:
        file_path = dir + std::string(help_file_name);
        return true;
      case HelpSearch::broken_off:
        critical_error_dialog(program().popup_frame_color, program().popup_text_color, device_disk, respond_any_key,
                              platform::dos_file_not_found, not_available);
        return false;
      case HelpSearch::critical_error: {
        int key = critical_error_dialog(program().popup_frame_color, program().popup_text_color, device_disk,
                                        respond_retry_abort_continue, 0, "");
        if (key == 'A') return false;
        if (key == 'C') ++drive;
        break;  // R: the same drive again
      }
      case HelpSearch::not_found: ++drive; break;
    }
  }
  critical_error_dialog(program().popup_frame_color, program().popup_text_color, device_disk, respond_any_key,
                        platform::dos_file_not_found, not_available);
  return false;
}

}  // namespace corvina
