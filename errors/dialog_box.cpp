// The centred, double-spaced box shared by the message dialog and the disk and
// printer error dialog.
#include <algorithm>
#include <string>

#include "errors/messages.h"
#include "common/work_regions.h"
#include "ui/primitives.h"

namespace corvina {

namespace {

bool closes_dialog(const ResponseModeKeys& mode, int key) {
  if (mode.keys.empty()) return true;
  return key > 0 && key < 256 && mode.keys.find(static_cast<char>(key)) != std::string_view::npos;
}

}  // namespace

DialogGeometry dialog_box_geometry(int n, int m, int left_base) {
  return {(22 - n) / 2, (left_base - m) / 2, 2 * n + 1, m + 6};
}

// The largest box, every row filled to the full width, saves into its region.
static_assert(box_save_bytes(2 * dialog_row_count + 1, dialog_row_width + 6) <= region_dialog_save.size);

int show_dialog_rows(DialogRows& rows, int left_base, int frame_color, int text_color,
                     int response_mode) {
  const ResponseModeKeys& mode = find_response_mode(response_mode);

  auto first_empty = std::ranges::find_if(rows, [](const std::string& r) { return r.empty(); });
  // The last row always stays empty, so there is room for the prompt.
  if (first_empty == rows.end()) first_empty = rows.end() - 1;
  *first_empty = mode.prompt;
  if (first_empty + 1 != rows.end()) (first_empty + 1)->clear();

  int n = 0;
  int m = 0;
  for (std::string& row : rows) {
    if (row.empty()) break;
    if (row.size() > dialog_row_width) row.resize(dialog_row_width);
    m = std::max(m, static_cast<int>(row.size()));
    ++n;
  }

  const DialogGeometry box = dialog_box_geometry(n, m, left_base);
  const RegionLease box_save(region_dialog_save);
  const PopupBox popup{.top = box.top,
                       .left = box.left,
                       .height = box.height,
                       .width = box.width,
                       .frame_color = frame_color,
                       .text_color = text_color,
                       .save = &box_save};
  open_popup_box(popup);

  set_text_attr(text_color);
  for (int j = 0; j < n; ++j) {
    const int length = static_cast<int>(rows[j].size());
    place_cursor(box.left + 3 + (m - length) / 2, box.top + 1 + 2 * j);
    write_text(rows[j]);
  }
  place_cursor(0, 0);

  int key = get_answer_key();
  while (!closes_dialog(mode, key)) key = get_answer_key();

  close_popup_box(popup);
  return key;
}

}  // namespace corvina
