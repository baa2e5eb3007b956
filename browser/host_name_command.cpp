/*
 * Asks the DOS layer for the host names behind listing rows and uses them in two ways.
 * show_host_name cuts the highlighted row's name into lines, sizes a popup box around them and
 * waits for a key; remember_names_for_command stores names in the program values. Both pass over
 * drive and parent rows, and both ask at the moment of use, so a name that can no longer be found
 * shows up here as a failed lookup.
 */
#include "browser/host_name_command.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "errors/critical.h"
#include "errors/messages.h"
#include "listing/entry_line.h"
#include "platform/machine.h"
#include "common/program_values.h"
#include "common/work_regions.h"
#include "ui/host_text.h"
#include "ui/primitives.h"

namespace corvina {

namespace {

// A host name is at most 255 bytes (NAME_MAX); the box shows no more.
constexpr std::size_t name_bytes_shown = 255;
constexpr int name_columns = 56;  // 255 characters in five rows
constexpr std::string_view box_title = "Host name";

bool row_has_host_name(const EntryLine& row) { return !row_is_drive(row) && !row_is_parent(row); }

bool host_name_of(const EntryLine& row, std::string& out) {
  return platform::machine().dos.host_name(row_dos_name(row), out);
}

}  // namespace

std::vector<std::string> host_name_rows(const std::string& host_name, std::size_t width) {
  // The limit is applied to the host's bytes, before they are turned into glyphs.
  const std::string glyphs = glyphs_of(std::string_view(host_name).substr(0, name_bytes_shown));
  std::vector<std::string> rows;
  // With a width of 56, 130 glyphs give rows of 56, 56 and 18. The width must be above 0, since
  // the loop advances by it.
  for (std::size_t at = 0; at < glyphs.size(); at += width) rows.push_back(glyphs.substr(at, width));
  // An empty name still gives one empty row, so the box has a line for it.
  if (rows.empty()) rows.emplace_back();
  return rows;
}

CommandEnd show_host_name(BrowserState& state, std::uint16_t) {
  // An empty listing has no highlighted row to look up, so this test comes before listing_row.
  if (state.view.row_count <= 0) return CommandEnd::next_key;
  const EntryLine& row = listing_row(state.view.highlight_index);
  if (!row_has_host_name(row)) return CommandEnd::next_key;
  const int frame = state.colors.popup_frame_color;
  const int text = state.colors.popup_text_color;
  std::string name;
  if (!host_name_of(row, name)) {
    // The file has gone, or been replaced, since the listing was read.
    beep();
    DialogRows rows{std::string(dos_error_names[2])};
    show_dialog_rows(rows, 76, frame, text, respond_any_key);
    return CommandEnd::next_key;
  }
  const std::vector<std::string> lines = host_name_rows(name, name_columns);
  const std::string_view prompt = find_response_mode(respond_any_key).prompt;
  std::size_t columns = std::max(box_title.size(), prompt.size());
  for (const std::string& line : lines) columns = std::max(columns, line.size());

  // The title, the name's rows, a blank row and the prompt, framed.
  const int n = static_cast<int>(lines.size());
  // Two frame rows, the title, the blank row and the prompt make the 5. A name of one row gives
  // height 6 and top (25 - 6) / 2 + 1 = 10.
  const int height = n + 5;
  const int width = static_cast<int>(columns) + 6;
  const int top = (25 - height) / 2 + 1;
  const int left = (80 - width - 2) / 2 + 1;
  // Four rows of 56 hold 224 glyphs, so 255 need a fifth: the name's largest box is 10 high and 62
  // wide.
  static_assert(box_save_bytes(5 + 5, name_columns + 6) <= region_dialog_save.size);
  // The box points to this lease, which must therefore live until close_popup_box has run.
  const RegionLease box_save(region_dialog_save);
  const PopupBox box{.top = top,
                     .left = left,
                     .height = height,
                     .width = width,
                     .frame_color = frame,
                     .text_color = text,
                     .save = &box_save};
  open_popup_box(box);
  set_text_attr(text);
  place_cursor(left + 3, top + 1);
  write_text(box_title);
  for (int i = 0; i < n; ++i) {
    place_cursor(left + 3, top + 2 + i);
    write_glyphs(lines[static_cast<std::size_t>(i)]);
  }
  place_cursor(left + 3 + static_cast<int>((columns - prompt.size()) / 2), top + height - 2);
  write_text(prompt);
  place_cursor(0, 0);
  get_answer_key();
  close_popup_box(box);
  return CommandEnd::next_key;
}

void remember_names_for_command(const BrowserState& state) {
  // Names from an earlier call are dropped first, so a listing with nothing to record leaves both
  // empty.
  program().command_highlighted_name.clear();
  program().command_marked_names.clear();
  for (int i = 0; i < state.view.row_count; ++i) {
    const EntryLine& row = listing_row(i);
    if (!row_has_host_name(row)) continue;
    const bool highlighted = i == state.view.highlight_index;
    const bool marked = row[col_mark] == mark_set;
    // Rows that are neither highlighted nor marked are skipped before the host is asked. A row
    // that is both is recorded in both places.
    if (!highlighted && !marked) continue;
    std::string name;
    if (!host_name_of(row, name)) continue;
    if (highlighted) program().command_highlighted_name = name;
    if (marked) program().command_marked_names.push_back(name);
  }
}

}  // namespace corvina
