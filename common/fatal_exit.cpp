/*
 * Undoes what the program holds outside itself, shows a message chosen by code and ends the
 * process. It works from the program state alone, so it can be called from any depth without the
 * browser's objects.
 */
#include "common/fatal_exit.h"

#include <string_view>

#include "platform/machine.h"
#include "common/program_values.h"
#include "common/beep.h"

namespace corvina {

namespace {

struct FatalLine {
  int code;
  std::string_view line;
};

constexpr FatalLine fatal_lines[] = {
    {fatal_few_markers, "\nNot enough screen symbols"},
    {fatal_40_columns, "\nCannot run in 40 column mode"},
    {fatal_dos_version, "\nNeed MSDOS 3.0+ or PCDOS 3.2+"},
};

std::string_view line_for(int code) {
  for (const FatalLine& f : fatal_lines)
    if (f.code == code) return f.line;
  // An unlisted code gives an empty line, and just the key prompt is shown.
  return {};
}

}  // namespace

void fatal_exit(int code) {
  platform::Machine& m = platform::machine();
  // Until the browser has saved the real state, saved_verify is 0: the flag goes off.
  ProgramState& kept = program();
  m.dos.set_verify(kept.saved_verify != 0);
  if (kept.listing_buffer != nullptr) {
    m.runtime.far_free(kept.listing_buffer);
    // Cleared so that WorkBlock::release does not free the same memory again.
    kept.listing_buffer = nullptr;
    kept.listing_buffer_size = 0;
  }
  beep();
  // Set before clearing, so that the blank screen takes the start-up colours.
  m.console.set_text_attr(kept.startup_text_attr);
  m.console.clear_screen();
  m.runtime.write_stdout(line_for(code));
  m.runtime.write_stdout("\nPress any key to return to DOS\n\n");
  m.console.getch();
  m.runtime.exit_program(0);
}

}  // namespace corvina
