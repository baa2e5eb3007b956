// The disk and printer error dialog.
#include <cstdint>
#include <string_view>

#include "errors/critical.h"
#include "errors/messages.h"
#include "platform/machine.h"
#include "ui/primitives.h"

namespace corvina {

namespace {

// BIOS printer status bits (interrupt 17h, function 02h).
constexpr std::uint8_t printer_timeout = 0x01;
constexpr std::uint8_t printer_io_error = 0x08;
constexpr std::uint8_t printer_selected = 0x10;
constexpr std::uint8_t printer_out_of_paper = 0x20;
constexpr std::uint8_t printer_not_busy = 0x80;

int known_error_or_unknown(int code) {
  return code < 1 || code > dos_error_unknown ? dos_error_unknown : code;
}

// The name of the disk error: the recorded critical error first, then the caller's
// error number, then the runtime's last error number.
std::string_view disk_error_text(int error_number) {
  int code = take_critical_error();
  if (code == 0) {
    code = error_number != 0 ? error_number : platform::machine().runtime.last_error();
  }
  return dos_error_names[known_error_or_unknown(code)];
}

// The printer's complaint, or an empty text when it is ready.
std::string_view printer_error_text() {
  const std::uint8_t status = platform::machine().runtime.printer_status();
  if (status & printer_out_of_paper) return "Printer out of paper";
  const bool ready = !(status & (printer_timeout | printer_io_error)) &&
                     (status & printer_not_busy) && (status & printer_selected);
  return ready ? std::string_view{} : "Printer not ready";
}

}  // namespace

int critical_error_dialog(int frame_color, int text_color, int device, int response_mode,
                          int error_number, const char* extra_text) {
  DialogRows rows{};
  if (device == device_disk) {
    beep();
    rows[0] = "****** Disk Error ******";
    rows[1] = disk_error_text(error_number);
  } else {
    rows[0] = "****** Printer Error ******";
    const std::string_view problem = printer_error_text();
    if (problem.empty()) return 0;
    beep();
    rows[1] = problem;
  }
  const std::string_view extra = extra_text != nullptr ? extra_text : "";
  rows[2] = extra.substr(0, dialog_row_width);

  const int key = show_dialog_rows(rows, 74, frame_color, text_color, response_mode);
  set_text_attr(text_color);
  return key;
}

}  // namespace corvina
