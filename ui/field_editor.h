#pragma once
// The single-line editor behind every typed line.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace corvina {

// The characters a typed line refuses with a beep, by what the line holds; each set
// begins with character 254, which lies outside the typed range and only keeps a set
// from ever being empty. Every set refuses the characters no DOS name holds.
// A path: the wildcards too; \ and : pass.
inline constexpr char refused_in_paths[] = "\xFE" "\"/[]|<>+=;,*?";
// A filespec: the wildcards pass.
inline constexpr char refused_in_patterns[] = "\xFE" "\"/[]|<>+=;,";
// One plain name: the wildcards and the path marks \ and : too.
inline constexpr char refused_in_names[] = "\xFE" "\"/[]|<>+=;,*?\\:";
// A date or a time: / passes, as the date's separator, and \ and the wildcards do not.
inline constexpr char refused_in_dates_and_times[] = "\xFE" "\"\\[]|<>+=;,*?";

// What F1 in a typed line shows. The program installs its help here when it starts,
// so that the toolkit needs nothing of the help system; without a hook F1 does
// nothing.
using FieldHelpHook = void (*)();
void set_field_help(FieldHelpHook hook);

enum class LetterCase { as_typed, lower, upper };

// A typed line: where it stands, its buffer of `length` bytes (length - 1 characters
// and a NUL) shown through a window of `width` cells (width - 1 characters), and
// what it takes.
struct FieldOptions {
  int row = 0;
  int column = 0;
  int attr = 0;
  int length = 0;
  int width = 0;
  const char* refused = nullptr;  // one of the sets above, or none
  char separator = '\0';          // the one separator of a masked line; none in free mode
  bool keep_text = false;         // starts with the text passed, else blank (Ctrl+Home brings it back)
  LetterCase letter_case = LetterCase::as_typed;
};

// Edits the text in `buffer` and returns 13 (Enter) or 27 (Esc).
int edit_field(char* buffer, const FieldOptions& options);

// A key that types a text at the cursor of a line of Unicode text.
struct FieldInsert {
  std::uint16_t key;      // the full BIOS code of an extended key (F3, ...)
  std::string_view text;  // UTF-8
};

// A line of Unicode text: where it stands, its length and window as above.
struct TextFieldOptions {
  int row = 0;
  int column = 0;
  int attr = 0;
  int length = 0;
  int width = 0;
  bool keep_text = false;
  std::span<const FieldInsert> inserts{};
};

// The editor in free mode over Unicode text, for lines the host reads as they are
// typed (the command line): it takes every character the terminal sends, each in
// one cell shown as its PC glyph (■ where the PC has none), refuses nothing and keeps
// the case of letters. `text` is UTF-8, at most length - 1 characters of it are
// edited, and bytes in it that are not UTF-8 come back as they were. An insert key
// types its text at the cursor, or beeps when it does not fit. Returns 13 or 27.
int edit_text_field(std::string& text, const TextFieldOptions& options);

}  // namespace corvina
