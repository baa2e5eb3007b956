#pragma once
// The single-line editor behind every typed line.

namespace corvina {

// Refused-character sets of the callers; each begins with character 254.
extern const char refused_set_1[];
extern const char refused_set_2[];
extern const char refused_set_3[];
extern const char refused_set_4[];

inline constexpr int case_lower = 1;
inline constexpr int case_upper = 2;

// What F1 in a typed line shows. The program installs its help here when it starts,
// so that the toolkit needs nothing of the help system; without a hook F1 does
// nothing.
using field_help_hook = void (*)();
void set_field_help(field_help_hook hook);

// Returns 13 (Enter) or 27 (Esc). `refused` may be null; an empty `separator`
// selects free mode.
int edit_field(int row, int column, int attr, char* buffer, int length, int width,
               const char* refused, const char* separator, int keep, int letter_case);

}  // namespace corvina
