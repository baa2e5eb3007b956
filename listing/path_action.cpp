#include "listing/path_action.h"

#include <cstring>

#include "listing/list_window.h"
#include "ui/primitives.h"

namespace corvina {

void show_path_action(const LayoutColors& colors, const LayoutPos& pos, std::string_view verb,
                      std::string_view name, int gap) {
  clear_path_line(colors, pos);
  write_text(verb);
  write_format("%12.*s%*s", static_cast<int>(name.size()), name.data(), gap, "");
  write_text("Esc to abort");
  place_cursor(0, 0);
}

std::string row_file_name(const EntryLine& row) {
  // unpad_name reads from the name column up to the row's end; a copy keeps the row.
  char text[sizeof(EntryLine)] = {};
  std::memcpy(text, row.data() + col_name, sizeof(EntryLine) - col_name - 1);
  unpad_name(text);
  return text;
}

}  // namespace corvina
