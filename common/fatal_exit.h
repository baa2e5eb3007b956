#pragma once
// The one way the program ends abnormally.

namespace corvina {

inline constexpr int fatal_few_markers = -14;
inline constexpr int fatal_40_columns = -16;
inline constexpr int fatal_dos_version = -19;

// Puts back the verify flag, releases the work block, beeps, shows the code's line,
// waits for a key and ends the program with status 0.
[[noreturn]] void fatal_exit(int code);

}  // namespace corvina
