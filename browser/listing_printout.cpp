#include "browser/listing_printout.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "errors/critical.h"
#include "errors/messages.h"
#include "listing/list_window.h"
#include "listing/marking.h"
#include "listing/sort.h"
#include "platform/machine.h"
#include "ui/primitives.h"
#include "view/printer_output.h"

namespace corvina {

namespace {

constexpr int rows_per_page = 56;

// The two header lines of a page, and the empty line after them.
std::string page_header(const BrowserState& state, int page, int pages, const std::tm& today,
                        const char* total) {
  char text[256];
  std::snprintf(text, sizeof text, "    %-46.46s             Page %d of %d \r\n", state.view.search_path, page, pages);
  std::string header = text;
  std::snprintf(text, sizeof text, "    Date: %d/%d/%d   Files: %d   Sort Order: %s  Total: %-11s\r\n\r\n",
                today.tm_mon + 1, today.tm_mday, today.tm_year + 1900, state.view.row_count - state.view.first_sortable,
                sort_order_name(state.totals.sort_order), total);
  return header + text;
}

// What the row shows on the screen, as a printed line.
std::string printed_row(const EntryLine& row) {
  return "    " + std::string(row.data(), strnlen(row.data(), visible_width)) + "\r\n";
}

// The printer form of the error dialog until the printer is ready (true) or the
// user chose Abort.
bool printer_ready(const BrowserState& state) {
  for (;;) {
    const int answer = critical_error_dialog(state.colors.popup_frame_color, state.colors.popup_text_color,
                                             device_printer, respond_retry_abort, 0, "");
    if (answer == 0) return true;
    if (answer == 'A') return false;
  }
}

// The listing's pages as one print job, begun before the first page's printer
// check. True when the printer did not take the job and it is to be printed again.
bool print_pages(const BrowserState& state, int pages, const std::tm& today, const char* total) {
  PrinterJob job;
  PrinterStream out;
  int page = 1;
  for (int first = state.view.first_sortable; first < state.view.row_count;) {
    if (esc_key_waiting()) {
      out.put("\f");
      // A printer that will not take even that leaves nothing to wait for.
      if (!out.flush()) return false;
      break;
    }
    if (!printer_ready(state)) return false;
    out.put(page_header(state, page, pages, today, total));
    for (int k = 0; k < rows_per_page && first + k < state.view.row_count; ++k) out.put(printed_row(listing_row(first + k)));
    out.put("\f");
    if (out.flush()) {
      ++page;
      first += rows_per_page;
    } else if (out.stopped()) {
      return false;
    } else {
      // The printer did not take the page: the check before it comes again, and
      // after Retry the page is printed again, as a new job.
      out.start_again();
    }
  }
  return job.end() == PrintSent::failed;
}

}  // namespace

CommandEnd print_listing(BrowserState& state, std::uint16_t) {
  const std::tm today = platform::machine().runtime.local_time();
  char total[16];
  format_amount(state.totals.listing_bytes, total);
  const int pages = (state.view.row_count - state.view.first_sortable + rows_per_page - 1) / rows_per_page;

  clear_path_line(state.colors, state.pos);
  write_text("Printing Directory ...  Esc to abort");
  place_cursor(0, 0);

  // Again from its first page when the printer did not take the job.
  while (print_pages(state, pages, today, total) && printer_ready(state)) {
  }
  draw_path_line(state.view.search_path, state.pos.list_left, state.pos.path_row, state.colors.path_color);
  return CommandEnd::next_key;
}

}  // namespace corvina
