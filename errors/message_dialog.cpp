// Message dialogs selected by message code.
#include <string>

#include "errors/messages.h"
#include "common/program_values.h"
#include "ui/primitives.h"

namespace corvina {

int message_dialog(int code, int frame_color, int text_color, int response_mode) {
  beep();

  DialogRows rows{};
  // An unknown code leaves all rows empty, so the box shows just the prompt.
  if (const MessageText* text = find_message(code)) {
    for (std::size_t i = 0; i < text->lines.size(); ++i) rows[i] = text->lines[i];
  }
  // Must precede the call below, which puts the prompt in the first empty row.
  if (code == msg_release_number) rows[1] = std::to_string(program().release_number);

  return show_dialog_rows(rows, 76, frame_color, text_color, response_mode);
}

}  // namespace corvina
