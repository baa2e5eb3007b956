#include "browser/editor_commands.h"

#include "fileops/attributes.h"
#include "fileops/date_time.h"
#include "fileops/rename.h"

namespace corvina {

// Each editor redraws what it changes; its result is not needed here.
CommandEnd rename_key(BrowserState& state, std::uint16_t) {
  rename_files(state.view, state.pos, state.colors, state.totals);
  return CommandEnd::next_key;
}

CommandEnd date_time_key(BrowserState& state, std::uint16_t) {
  edit_date_time(state.view, state.pos, state.colors, state.totals);
  return CommandEnd::next_key;
}

CommandEnd attributes_key(BrowserState& state, std::uint16_t) {
  edit_attributes(state.view, state.pos, state.colors, state.totals);
  return CommandEnd::next_key;
}

}  // namespace corvina
