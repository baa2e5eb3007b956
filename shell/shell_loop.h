#pragma once
// The program: the shell loop that alternates between the browser and a DOS command
// run through the command interpreter.

namespace corvina {

// Runs the program on the installed machine; returns the exit status (0 to 255).
// A fatal exit ends it by throwing platform::ProgramExit.
int run_program();

}  // namespace corvina
