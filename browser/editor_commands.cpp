#include "browser/editor_commands.h"

#include "fileops/attributes.h"
#include "fileops/date_time.h"
#include "fileops/rename.h"

namespace corvina {

// Each editor redraws what it changes; its result is not needed here.
command_end rename_key(browser_state& state, std::uint16_t) {
  rename_files(state.view, state.pos, state.colors, state.totals);
  return command_end::next_key;
}

command_end date_time_key(browser_state& state, std::uint16_t) {
  edit_date_time(state.view, state.pos, state.colors, state.totals);
  return command_end::next_key;
}

command_end attributes_key(browser_state& state, std::uint16_t) {
  edit_attributes(state.view, state.pos, state.colors, state.totals);
  return command_end::next_key;
}

}  // namespace corvina
