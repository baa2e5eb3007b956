/*
 * Edits the attribute letters of each row that the marked-row walk hands over, working on a copy
 * in view.attr_text. Letter keys change that copy alone; Enter turns it into DOS bits and tries to
 * set them, with a dialog on refusal. The row takes the new attributes once DOS has accepted them,
 * otherwise the saved letters come back. The result for the row then becomes the outcome the walk
 * receives.
 */
#include "fileops/attributes.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "errors/critical.h"
#include "errors/messages.h"
#include "fileops/walk_marked_rows.h"
#include "listing/row_builders.h"
#include "platform/dos/dos_types.h"
#include "platform/bios/key_table.h"
#include "platform/machine.h"
#include "ui/primitives.h"
#include "view/help.h"

namespace corvina {

namespace {

// ◄─┘ is characters 17, 196 and 217; two blanks end the title.
constexpr RowWalk attributes_walk{"** Edit Attributes **   \x11\xC4\xD9 Esc ^Esc HRSA  ", "attr", mark_any_row,
                                   AutoMarkShows::highlighted_row};

// The letters in the order the row shows them, with their DOS bits.
struct AttributeLetter {
  char letter;
  std::uint8_t bit;
};
// The index is also the letter's offset in view.attr_text and from col_attrs in the row, so the
// order must match the row's layout.
constexpr std::array<AttributeLetter, 4> attribute_letters{{
    {'H', platform::attr_hidden},
    {'R', platform::attr_read_only},
    {'S', platform::attr_system},
    {'A', platform::attr_archive},
}};
constexpr int letter_count = static_cast<int>(attribute_letters.size());

namespace key_char = platform::key_char;
namespace key_scan = platform::key_scan;

// The position of a toggle key's letter, or -1.
int letter_position(int key) {
  for (int i = 0; i < letter_count; ++i) {
    if (attribute_letters[static_cast<std::size_t>(i)].letter == key) return i;
  }
  return -1;
}

// Exactly the bits of the letters shown; the volume and directory bits never.
std::uint8_t shown_bits(const char* letters) {
  std::uint8_t bits = 0;
  for (int i = 0; i < letter_count; ++i) {
    // Any character but a dot counts as set, whichever letter it is: ".R.A" gives the read-only
    // and archive bits.
    if (letters[i] != '.') bits |= attribute_letters[static_cast<std::size_t>(i)].bit;
  }
  return bits;
}

// The letters on the bar, the cursor on the one last toggled.
void show_letters(const DirView& view, const LayoutPos& pos, const LayoutColors& colors, int cursor) {
  const int column = pos.list_left + col_attrs;
  set_text_attr(colors.bar_color);
  place_cursor(column, pos.bar_row);
  write_text(std::string_view(view.attr_text, letter_count));
  place_cursor(column + cursor, pos.bar_row);
}

// Sets the attributes, offering Retry, Abort and Continue while DOS refuses.
int apply_letters(const std::string_view name, const LayoutColors& colors, std::uint8_t bits) {
  for (;;) {
    // The dialog names a recorded critical error before anything else, so one left from earlier
    // work would be shown for this call.
    take_critical_error();
    if (platform::machine().dos.set_attributes(name, bits)) return attributes_set;
    const int answer = critical_error_dialog(colors.popup_frame_color, colors.popup_text_color, device_disk,
                                             respond_retry_abort_continue, 0, "");
    if (answer == 'A') return attributes_stop;
    // Any other answer, which in this mode is R, goes round for another try.
    if (answer == 'C') return attributes_skipped;
  }
}

}  // namespace

int edit_row_attributes(DirView& view, const LayoutPos& pos, const LayoutColors& colors, int index) {
  EntryLine& row = listing_row(index);
  const std::string name = row_dos_name(row);
  std::memcpy(view.attr_text, row.data() + col_attrs, letter_count);
  view.attr_text[letter_count] = '\0';
  char saved[sizeof view.attr_text];
  // Kept for the ways out that set nothing; the copy includes the terminating null.
  std::memcpy(saved, view.attr_text, sizeof saved);

  int cursor = 0;  // the H position until a letter is toggled
  int result = attributes_skipped;
  show_letters(view, pos, colors, cursor);
  for (bool editing = true; editing;) {
    int scan = 0;
    const int key = get_answer_key(scan);
    // Tested first because an extended key carries its meaning in the scan code, not in key.
    if (key == key_char::extended_lead) {
      if (scan == key_scan::f1) show_help();
    } else if (const int at = letter_position(key); at >= 0) {
      char& c = view.attr_text[at];
      // From "....", R has position 1 and gives ".R.." with the cursor on it; a second R brings
      // the dot back.
      c = c == '.' ? attribute_letters[static_cast<std::size_t>(at)].letter : '.';
      cursor = at;
    } else if (key == key_char::esc) {
      result = esc_outcome() == EditOutcome::stop ? attributes_stop : attributes_skipped;
      editing = false;
    } else if (key == key_char::enter) {
      result = apply_letters(name, colors, shown_bits(view.attr_text));
      editing = false;
    }
    // Comes before the redraw, so that the bar shows the restored letters rather than the rejected
    // edit.
    if (!editing && result != attributes_set) std::memcpy(view.attr_text, saved, sizeof saved);
    show_letters(view, pos, colors, cursor);
  }
  if (result == attributes_set) {
    // The same bits DOS has just accepted, as attr_text has not changed since Enter.
    set_row_attributes(row, shown_bits(view.attr_text));
  } else {
    std::memcpy(row.data() + col_attrs, view.attr_text, letter_count);
  }
  place_cursor(0, 0);
  return result;
}

int edit_attributes(DirView& view, LayoutPos& pos, const LayoutColors& colors, MarkTotals& totals) {
  const int walked = walk_marked_rows(view, pos, colors, totals, attributes_walk, [&](int index, EntryLine&) {
    switch (edit_row_attributes(view, pos, colors, index)) {
      case attributes_set: return EditOutcome::done;
      case attributes_stop: return EditOutcome::stop;
      default: return EditOutcome::skip;
    }
  });
  // A negative result of the walk passes through; zero or more becomes 1, so the caller does not
  // learn how many rows were changed.
  return walked < 0 ? walked : 1;
}

}  // namespace corvina
