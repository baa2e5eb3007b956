// The command key panel and the exit confirmation.
#include <array>
#include <string_view>

#include "common/program_values.h"
#include "common/work_regions.h"
#include "ui/key_panel.h"
#include "ui/primitives.h"

namespace corvina {

namespace {

using PanelPage = std::array<std::string_view, 8>;

// Each row on both pages fills 22 cells, trailing blanks included, so that one page drawn over the
// other leaves nothing behind.
constexpr PanelPage ctrl_keys_page{
    "^A Attr     ^M Mark   ",
    "^C Copy     ^O Move   ",
    "^D Delete   ^P Print  ",
    "^E Execute  ^R Rename ",
    "^F Filespec ^T Time   ",
    "^G Goto     ^U Unmark ",
    "^L List     ^V View   ",
    "      F4 - More       ",
};

// Line 2 is completed with the verify state.
constexpr PanelPage mark_sort_keys_page{
    "   Alt M Mark all     ",
    "   Alt U Unmark all   ",
    " F2 Verify - Now ",
    "       Sort Keys      ",
    " F5 Size    F8  Date  ",
    " F6 Ext     F9  Alpha ",
    " F7 Time    F10 None  ",
    "      F4 - More       ",
};
constexpr int verify_line = 2;

constexpr int key_yes = 'Y';
constexpr int key_no = 'N';

}  // namespace

// Page 1 shows the Ctrl keys; any other number shows the mark and sort keys.
void draw_key_panel(const LayoutPos& pos, const LayoutColors& colors, int page) {
  const bool ctrl_page = page == 1;
  const PanelPage& lines = ctrl_page ? ctrl_keys_page : mark_sort_keys_page;
  set_text_attr(colors.keys_color);
  for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
    place_cursor(pos.keys_col, pos.keys_row + i);
    write_text(lines[i]);
    // The row's 17 characters and these five make 22; the padding lets "On" cover an earlier
    // "Off".
    if (!ctrl_page && i == verify_line) write_text(program().verify_pref == 1 ? "On   " : "Off  ");
  }
}

// Loops until Y or N. get_answer_key drops keys typed ahead, so an earlier keystroke cannot
// confirm, and it raises y and n to capitals.
int confirm_exit(int frame_color, int text_color) {
  constexpr int top = 10, left = 27, height = 7, width = 28;
  // With the shadow that is (28 + 2) * (7 + 1) * 2 = 480 bytes.
  static_assert(box_save_bytes(height, width) <= region_box_save.size);
  // The box keeps a pointer to this lease, so it must live until close_popup_box has read the
  // saved cells back.
  const RegionLease box_save(region_box_save);
  const PopupBox box{.top = top,
                     .left = left,
                     .height = height,
                     .width = width,
                     .frame_color = frame_color,
                     .text_color = text_color,
                     .save = &box_save};
  open_popup_box(box);
  set_text_attr(text_color);
  place_cursor(31, 12);
  write_text("*** Confirm Exit ***");
  place_cursor(31, 14);
  write_text("   -- Yes | No --");
  place_cursor(0, 0);

  int key = get_answer_key();
  while (key != key_yes && key != key_no) key = get_answer_key();

  close_popup_box(box);
  return key;
}

}  // namespace corvina
