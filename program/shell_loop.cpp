#include "program/shell_loop.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "browser/browser.h"
#include "listing/entry_line.h"
#include "platform/bios/key_table.h"
#include "platform/machine.h"
#include "common/program_values.h"
#include "program/sh_quote.h"
#include "ui/field_editor.h"
#include "ui/layout.h"
#include "ui/primitives.h"
#include "view/help.h"

namespace corvina {

namespace {

// Where the command is typed: the path line the browser left blank.
constexpr int command_row = 7;
constexpr int command_column = 3;
constexpr int command_attr = 15;  // bright white on black
constexpr int command_width = 45;
constexpr int command_length = 80;  // 79 characters

void show_template() {
  auto& console = platform::machine().console;
  console.clear_screen();
  console.gotoxy(1, 1);
  console.restore_rect(1, 1, 80, 25, screen_template.data());
}

void wait_any_key() {
  auto& console = platform::machine().console;
  const int key = console.getch();
  if (platform::key_char::leads_scan_code(key)) console.getch();  // the scan code of an extended key
}

// Esc leaves the command line without running anything (its box says Enter is
// the way to abort nothing): the typed line stays for Ctrl+Home next time.
void keep_for_next_time(std::string& command_line) {
  const std::size_t end = command_line.find_last_not_of(' ');
  command_line.resize(end == std::string::npos ? 0 : end + 1);
}

// Reads the command on the path line, runs it and pauses for a key. Nothing runs
// when the line is left with Esc. The line is the host's: it takes any character and
// keeps its letters as typed, and two keys type in the host names of the listing.
void run_dos_command(std::string& command_line, int console_attr) {
  auto& m = platform::machine();
  const std::string highlighted = sh_quoted_names({&program().command_highlighted_name, 1});
  const std::string marked = sh_quoted_names(program().command_marked_names);
  const std::array inserts{FieldInsert{insert_highlighted_key, highlighted},
                           FieldInsert{insert_marked_key, marked}};
  const int key = edit_text_field(command_line, {.row = command_row,
                                                 .column = command_column,
                                                 .attr = command_attr,
                                                 .length = command_length,
                                                 .width = command_width,
                                                 .inserts = inserts});
  if (key == platform::key_char::esc) {
    keep_for_next_time(command_line);
    return;
  }
  m.console.set_text_attr(console_attr);
  m.console.clear_screen();
  m.runtime.set_last_error(0);
  const std::string line = command_line;
  if (line.empty()) m.runtime.write_stdout("Type \"EXIT\" to return to Corvina ...");
  if (m.runtime.run_command(line) == -1) {
    std::string report = "ERROR: ";
    report += platform::Runtime::error_text(m.runtime.last_error());
    report += '\n';
    m.runtime.write_stderr(report);
  }
  m.runtime.write_stdout("\r\n\n                         Press Any Key to Continue");
  wait_any_key();
}

}  // namespace

int run_program() {
  auto& console = platform::machine().console;
  // Empty at start; keeps the last command, which Ctrl+Home brings back.
  std::string command_line;
  program().startup_text_attr = static_cast<std::uint8_t>(console.text_attr());
  forget_drive_slots();  // drives are counted once in each run of the program
  set_field_help(show_help);
  console.set_cursor_shape(platform::cursor_normal);
  console.clear_screen();
  int console_attr = 0;
  int result = 0;
  for (;;) {
    console_attr = console.text_attr();
    show_template();
    result = run_browser();
    if (result != browser_runs_command) break;
    run_dos_command(command_line, console_attr);
  }
  console.set_text_attr(console_attr);
  console.set_cursor_shape(platform::cursor_normal);
  console.clear_screen();
  return static_cast<std::uint8_t>(result);
}

}  // namespace corvina
