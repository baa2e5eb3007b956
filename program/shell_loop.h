#pragma once
// The program: the shell loop that alternates between the browser and a DOS command
// run through the command interpreter.
#include <cstdint>

#include "platform/bios/key_table.h"

namespace corvina {

// On the command line: type in the host name of the row that was highlighted when
// Ctrl+E was pressed, or the host names of the rows marked then, quoted for an
// interpreter of the sh family.
inline constexpr std::uint16_t insert_highlighted_key = platform::key_code("F3");
inline constexpr std::uint16_t insert_marked_key = platform::key_code("F4");

// Runs the program on the installed machine; returns the exit status (0 to 255).
// A fatal exit ends it by throwing platform::ProgramExit.
int run_program();

}  // namespace corvina
