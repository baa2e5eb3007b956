#include "browser/filespec_dialog.h"

#include <cstdio>
#include <cstring>

#include "browser/browser.h"
#include "listing/marking.h"
#include "common/program_values.h"
#include "platform/bios/key_table.h"
#include "ui/field_editor.h"
#include "ui/primitives.h"

namespace corvina {

namespace {

constexpr int panel_width = 25;
constexpr int panel_rows = 6;
constexpr int edit_length = 13;  // 12 characters and the zero byte, all of them shown

void write_at(int column, int row, const char* text) {
  place_cursor(column, row);
  write_text(text);
}

// The field in the panel's colours turned round, the intensity dropped from the
// colour that becomes the background: black on cyan gives cyan on black.
int field_color(int panel_color) {
  int background = attr_foreground(panel_color);
  if (background > 7) background -= 8;
  return make_attr(attr_background(panel_color), background);
}

}  // namespace

void filespec_dialog(DirView& view, const LayoutPos& pos, const LayoutColors& colors) {
  program().help_topic = "filespec";
  // pad_name may add a full stop: room for one more than the filespec holds.
  char padded[sizeof view.file_spec + 2] = {};
  std::memcpy(padded, view.file_spec, ::strnlen(view.file_spec, sizeof view.file_spec - 1));
  pad_name(padded);
  char edit[edit_length] = {};
  std::memcpy(edit, padded, edit_length - 1);
  edit[8] = '.';

  const int row = pos.status_row;
  const int column = pos.status_col;
  set_text_attr(colors.panel_color);
  for (int i = 0; i < panel_rows; ++i) {
    place_cursor(column, row + i);
    write_format("%*s", panel_width, "");
  }
  write_at(column + 2, row, "** Change Filespec **");
  write_at(column + 2, row + 4, "\x11\xC4 \xC4\x10 \x11\xC4\xC4\xD9 ^End ^Home");
  write_at(column + 7, row + 5, "Esc to abort");

  const int key = edit_field(edit, {.row = row + 2,
                                    .column = column + 7,
                                    .attr = field_color(colors.panel_color),
                                    .length = edit_length,
                                    .width = edit_length,
                                    .refused = refused_in_patterns,
                                    .separator = '.',
                                    .keep_text = true,
                                    .letter_case = LetterCase::upper});
  if (key == platform::key_char::esc) return;
  unpad_name(edit);
  std::snprintf(view.file_spec, sizeof view.file_spec, "%.12s", edit);
}

CommandEnd change_filespec(BrowserState& state, std::uint16_t) {
  char before[sizeof state.view.file_spec];
  std::memcpy(before, state.view.file_spec, sizeof before);
  filespec_dialog(state.view, state.pos, state.colors);
  draw_status_panel(state.colors, state.pos, state.totals, state.view);
  if (std::strcmp(before, state.view.file_spec) == 0) return CommandEnd::next_key;
  // The browser's start-up from the shown drive and directory on: the new
  // filespec stays in force.
  take_current_place(state);
  return reload_listing(state);
}

}  // namespace corvina
