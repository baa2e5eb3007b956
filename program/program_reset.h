#pragma once
// Puts back every value the program keeps between calls, as at program start: the
// program-wide values, the drive slots and the exact large sizes of the listing,
// the direct writer's adapter, the critical-error record and saved vector, the help
// file's path and the field editor's help hook. A new program run (a test, a
// benchmark) starts from here; a module that keeps a value of its own adds it here.

namespace corvina {

void reset_program_values();

}  // namespace corvina
