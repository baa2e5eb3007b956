#pragma once
// The single-line editor behind every typed line.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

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

// A key that types a text at the cursor of a line of Unicode text.
struct field_insert {
  std::uint16_t key;      // the full BIOS code of an extended key (F3, ...)
  std::string_view text;  // UTF-8
};

// The editor in free mode over Unicode text, for lines the host reads as they are
// typed (the command line): it takes every character the terminal sends, each in
// one cell shown as its PC glyph (■ where the PC has none), refuses nothing and keeps
// the case of letters. `text` is UTF-8, at most length - 1 characters of it are
// edited, and bytes in it that are not UTF-8 come back as they were. An insert key
// types its text at the cursor, or beeps when it does not fit. Returns 13 or 27.
int edit_text_field(int row, int column, int attr, std::string& text, int length, int width, int keep,
                    std::span<const field_insert> inserts);

}  // namespace corvina
