#include "fileops/rename.h"

#include <cstring>
#include <string>

#include "errors/critical.h"
#include "errors/dos_call.h"
#include "errors/messages.h"
#include "fileops/walk_marked_rows.h"
#include "platform/bios/key_table.h"
#include "platform/machine.h"
#include "ui/field_editor.h"
#include "ui/primitives.h"

namespace corvina {

namespace {

// ◄─┘ is characters 17, 196 and 217.
constexpr RowWalk rename_walk{"** Rename File **   \x11\xC4\xD9 Esc ^Esc ^End ^Home", "rename", mark_any_row,
                               AutoMarkShows::status_panel};

// The name field: the padded name of the listing with "." in place of the blank
// between name and extension, and its terminating NUL.
constexpr int name_field_length = 13;
constexpr int separator_index = 8;
using NameField = char[name_field_length];


// The DOS name that a name field gives: the blanks before the "." and at the end
// are filler (NEW·····.TXT names NEW.TXT, NEW·····.··· names NEW). A blank inside
// the name stays, so that DOS refuses it rather than a shorter name being taken.
std::string field_dos_name(const char* field) {
  auto part = [&](int from, int length) {
    std::string text(field + from, static_cast<std::size_t>(length));
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  };
  const std::string base = part(0, separator_index);
  const std::string ext = part(separator_index + 1, name_field_length - separator_index - 2);
  return ext.empty() ? base : base + "." + ext;
}

// What to tell the user when DOS refused the new name without a critical error: a
// name that is taken shows as "Access denied" with "File Already Exists"; any other
// refusal (the file was replaced or removed meanwhile, a name DOS does not take, a
// folder the user may not change) by its own DOS error.
struct Refusal {
  int error;
  const char* extra;
};
Refusal why_refused(const std::string& new_name) {
  auto& dos = platform::machine().dos;
  const int error = dos.extended_error().code;
  if (error != 0 && error != platform::dos_access_denied) return {error, ""};
  // The look at the new name leaves no record behind for the dialog to name.
  std::uint8_t attrs = 0;
  const bool taken = critical_call([&] { return dos.get_attributes(new_name, attrs); }).value;
  return {platform::dos_access_denied, taken ? "File Already Exists" : ""};
}

void write_field(const LayoutPos& pos, const LayoutColors& colors, const char* text) {
  set_text_attr(colors.bar_color);
  place_cursor(pos.list_left + 2, pos.bar_row);
  write_text(std::string_view(text, name_field_length - 1));
  place_cursor(0, 0);
}

EditOutcome rename_row(const LayoutPos& pos, const LayoutColors& colors, EntryLine& row) {
  NameField old_name = {};
  std::memcpy(old_name, row.data() + col_name, name_field_length - 1);
  old_name[separator_index] = '.';
  NameField field;
  std::memcpy(field, old_name, sizeof field);
  for (;;) {
    const int key = edit_field(field, {.row = pos.bar_row,
                                       .column = pos.list_left + 2,
                                       .attr = colors.bar_color,
                                       .length = name_field_length,
                                       .width = name_field_length,
                                       .refused = refused_in_names,
                                       .separator = '.',
                                       .keep_text = true,
                                       .letter_case = LetterCase::upper});
    if (field[0] == ' ' || key == platform::key_char::esc) {
      write_field(pos, colors, old_name);
      return esc_outcome();
    }
    const std::string from = row_dos_name(row);
    const std::string to = field_dos_name(field);
    auto& dos = platform::machine().dos;
    const auto [renamed, critical] = critical_call([&] { return dos.rename(from, to); });
    // The user may confirm the old name: DOS refuses it, and nothing needs to change.
    NameField new_padded;
    std::memcpy(new_padded, field, sizeof new_padded);
    new_padded[separator_index] = ' ';
    const bool unchanged = std::memcmp(new_padded, row.data() + col_name, name_field_length - 1) == 0;
    if (critical == 0 && (renamed || unchanged)) {
      std::memcpy(row.data() + col_name, new_padded, name_field_length - 1);
      return EditOutcome::done;
    }
    const Refusal why = critical != 0 ? Refusal{critical, ""} : why_refused(to);
    const int answer = critical_error_dialog(colors.popup_frame_color, colors.popup_text_color, device_disk,
                                             respond_retry_abort_continue, why.error, why.extra);
    if (answer == 'A') return EditOutcome::stop;
    if (answer == 'C') return EditOutcome::skip;
    // Retry: the field still holds what the user typed.
  }
}

}  // namespace

int rename_files(DirView& view, LayoutPos& pos, const LayoutColors& colors, MarkTotals& totals) {
  return walk_marked_rows(view, pos, colors, totals, rename_walk,
                          [&](int, EntryLine& row) { return rename_row(pos, colors, row); });
}

}  // namespace corvina
