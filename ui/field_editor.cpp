#include "ui/field_editor.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "common/program_values.h"
#include "platform/bios/cp437.h"
#include "platform/bios/key_table.h"
#include "platform/machine.h"
#include "ui/host_text.h"
#include "ui/primitives.h"

namespace corvina {

namespace {
// F1's help, installed by the program.
struct FieldHelpPart {
  FieldHelpHook hook = nullptr;
};
FieldHelpHook& field_help() { return program_part<FieldHelpPart>().hook; }
}  // namespace

void set_field_help(FieldHelpHook hook) { field_help() = hook; }

namespace {

constexpr char guillemet_left = static_cast<char>(174);   // «
constexpr char guillemet_right = static_cast<char>(175);  // »

using platform::scan_of;
namespace key_char = platform::key_char;
namespace key_scan = platform::key_scan;

struct Field {
  int row;
  int column;
  int attr;
  char* text;       // L - 1 characters and a NUL
  int length;       // L
  int width;        // W: W - 1 characters shown
  const char* refused;
  char separator;   // 0 in free mode
  LetterCase letter_case;
  std::string saved;
  // A line of Unicode text: each cell's character beside the glyph `text` shows.
  char32_t* wide = nullptr;
  std::u32string saved_wide{};
  std::span<const FieldInsert> inserts{};
  int offset = 0;
  int position = 1;

  bool masked() const { return separator != 0; }
  int last() const { return width - 1; }
  int max_offset() const { return length - width; }
  bool scrolls() const { return length > width; }
  int cursor_index() const { return offset + position - 1; }
  char& cell(int pos) { return text[offset + pos - 1]; }
  bool is_separator(int pos) { return masked() && cell(pos) == separator; }
};

// A text shorter than the buffer would hide whatever is typed after its end, so
// the cells after it become blanks: the field always holds L - 1 characters.
void fill_after_end(Field& f) {
  f.text[f.length - 1] = '\0';
  std::size_t used = std::strlen(f.text);
  std::memset(f.text + used, ' ', static_cast<std::size_t>(f.length - 1) - used);
  if (f.wide != nullptr) {
    for (std::size_t i = used; i < static_cast<std::size_t>(f.length - 1); ++i) f.wide[i] = U' ';
    f.wide[f.length - 1] = 0;
  }
}

void restore_saved(Field& f) {
  std::memcpy(f.text, f.saved.data(), f.saved.size() + 1);
  if (f.wide != nullptr) std::copy(f.saved_wide.begin(), f.saved_wide.end(), f.wide);
  fill_after_end(f);
  f.offset = 0;
  f.position = 1;
}

// One cell's character, with its glyph.
void set_cell(Field& f, int index, char glyph, char32_t ch) {
  f.text[index] = glyph;
  if (f.wide != nullptr) f.wide[index] = ch;
}

void copy_cell(Field& f, int to, int from) {
  f.text[to] = f.text[from];
  if (f.wide != nullptr) f.wide[to] = f.wide[from];
}

void draw(Field& f) {
  set_text_attr(f.attr);
  place_cursor(f.column, f.row);
  // Verbatim: a control character in the text shows as its glyph and moves nothing.
  write_glyphs(std::string_view(f.text + f.offset, static_cast<std::size_t>(f.width - 1)));
  // The markers go into their cells alone: written at the console's cursor, one in
  // the screen's last cell would scroll the screen.
  if (f.scrolls()) {
    if (f.column > 1) write_cell(f.column - 1, f.row, f.offset > 0 ? guillemet_left : ' ', f.attr);
    write_cell(f.column + f.width - 1, f.row, f.offset < f.max_offset() ? guillemet_right : ' ', f.attr);
  }
  place_cursor(f.column + f.position - 1, f.row);
}

void blank_markers(Field& f) {
  if (!f.scrolls()) return;
  if (f.column > 1) write_cell(f.column - 1, f.row, ' ', f.attr);
  write_cell(f.column + f.width - 1, f.row, ' ', f.attr);
}

// Moves the characters from `from` to L - 3 one place left; the last cell blanks.
void close_gap(Field& f, int from) {
  for (int i = from; i <= f.length - 3; ++i) copy_cell(f, i, i + 1);
  set_cell(f, f.length - 2, ' ', U' ');
}

void step_left(Field& f) {
  if (f.position > 1) {
    --f.position;
    if (f.position > 1 && f.is_separator(f.position)) --f.position;
  } else if (!f.masked() && f.offset > 0) {
    --f.offset;
  }
}

void step_right(Field& f) {
  if (f.position < f.last()) {
    ++f.position;
    if (f.position < f.last() && f.is_separator(f.position)) ++f.position;
  } else if (!f.masked() && f.offset + f.position < f.length - 1) {
    ++f.offset;
  }
}

int last_filled_index(const Field& f) {
  for (int i = f.length - 2; i >= 0; --i)
    if (f.text[i] != ' ') return i;
  return -1;
}

void go_end(Field& f) {
  if (!f.masked()) {
    if (f.offset < f.max_offset()) {
      int e = last_filled_index(f);
      int offset = (e == f.length - 2) ? f.max_offset() : e + 3 - f.width;
      f.offset = offset < 0 ? 0 : offset;
    }
    for (int p = f.last() - 1; p >= 1; --p) {
      if (f.cell(p) != ' ') {
        f.position = p + 1;
        return;
      }
    }
    return;
  }
  for (int p = f.last(); p >= 1; --p) {
    if (f.cell(p) != ' ' && f.cell(p) != f.separator) {
      int next = p + 1 > f.last() ? f.last() : p + 1;
      if (next < f.last() && f.is_separator(next)) ++next;
      f.position = next;
      return;
    }
  }
}

void delete_at_cursor(Field& f) {
  if (!f.masked()) {
    close_gap(f, f.cursor_index());
    return;
  }
  // Within the current part only: up to the next separator or the last cell.
  int part_end = f.length - 2;
  for (int i = f.cursor_index(); i <= f.length - 2; ++i) {
    if (f.text[i] == f.separator) {
      part_end = i - 1;
      break;
    }
  }
  if (part_end < f.cursor_index()) return;
  for (int i = f.cursor_index(); i < part_end; ++i) f.text[i] = f.text[i + 1];
  f.text[part_end] = ' ';
}

void clear_to_end(Field& f) {
  for (int i = f.cursor_index(); i <= f.length - 2; ++i)
    if (!(f.masked() && f.text[i] == f.separator)) set_cell(f, i, ' ', U' ');
}

void backspace(Field& f) {
  if (f.masked()) {
    if (f.position > 1 && f.is_separator(f.position - 1)) {
      // Over the separator onto the last cell of the part before it; the
      // separator itself is never blanked.
      if (f.position > 3) {
        f.position -= 2;
        f.cell(f.position) = ' ';
      }
    } else if (f.position > 1) {
      --f.position;
      f.cell(f.position) = ' ';
    }
    return;
  }
  if (f.position > 1) {
    close_gap(f, f.cursor_index() - 1);
    --f.position;
  } else if (f.offset > 0) {
    close_gap(f, f.offset - 1);
    --f.offset;
  }
}

char convert_case(int c, LetterCase letter_case) {
  if (letter_case == LetterCase::lower && c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
  if (letter_case == LetterCase::upper && c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  return static_cast<char>(c);
}

bool is_refused(const Field& f, int c) {
  return f.refused != nullptr && std::strchr(f.refused, c) != nullptr;
}

// `ch` is the character itself on a line of Unicode text, `c` its glyph.
void type_character(Field& f, int c, char32_t ch = 0) {
  if (is_refused(f, c)) {
    beep();
    return;
  }
  if (f.masked() && c == f.separator) {
    for (int p = f.position + 1; p <= f.last(); ++p) {
      if (f.is_separator(p)) {
        if (p + 1 <= f.last()) f.position = p + 1;
        return;
      }
    }
    return;
  }
  const char glyph = convert_case(c, f.letter_case);
  set_cell(f, f.cursor_index(), glyph, ch != 0 ? ch : static_cast<unsigned char>(glyph));
  if (f.position < f.last()) {
    ++f.position;
    if (f.position < f.last() && f.is_separator(f.position)) ++f.position;
  } else if (!f.masked() && f.offset + f.position < f.length - 1) {
    ++f.offset;
  }
}

void extended_key(Field& f, int code) {
  switch (code) {
    case key_scan::left: step_left(f); break;
    case key_scan::right: step_right(f); break;
    case key_scan::home:
      f.offset = 0;
      f.position = 1;
      break;
    case key_scan::end: go_end(f); break;
    case key_scan::del: delete_at_cursor(f); break;
    case key_scan::ctrl_end: clear_to_end(f); break;
    case key_scan::ctrl_home: restore_saved(f); break;
    case key_scan::f1:
      if (FieldHelpHook help = field_help()) help();
      set_text_attr(f.attr);
      break;
    default: break;  // Up, Down, Ins and the rest do nothing here
  }
}

void trim_trailing_blanks(Field& f) {
  const int end = last_filled_index(f) + 1;
  f.text[end] = '\0';
  if (f.wide != nullptr) f.wide[end] = 0;
}

int finish(Field& f, int key) {
  blank_markers(f);
  place_cursor(0, 0);
  return key;
}

int read_key_code(bool& extended) {
  auto& console = platform::machine().console;
  int c = console.getch();
  extended = (c == key_char::extended_lead);  // the console gives it before every scan code
  if (extended) c = console.getch();
  return c;
}

// --- lines of Unicode text ------------------------------------------------------

// An insert key types its text at the cursor, or, when the text would not fit in the
// cells left, beeps and types nothing: half a name would name another file.
bool type_insert(Field& f, int scan) {
  for (const FieldInsert& insert : f.inserts) {
    if (platform::char_of(insert.key) != 0 || scan_of(insert.key) != scan) continue;
    const std::u32string characters = characters_of(insert.text);
    if (characters.empty()) return true;
    if (static_cast<int>(characters.size()) > f.length - 1 - f.cursor_index()) {
      beep();
      return true;
    }
    for (const char32_t ch : characters) type_character(f, static_cast<unsigned char>(glyph_of(ch)), ch);
    return true;
  }
  return false;
}

// The character a key types on a line of Unicode text, 0 for none.
char32_t typed_character(int c) {
  if (c < 32 || c == 127 || c > 255) return 0;
  if (const char32_t text = platform::machine().keyboard.typed_text(); text != 0) return text;
  return c < 0x80 ? static_cast<char32_t>(c) : platform::cp437_to_unicode(static_cast<std::uint8_t>(c));
}

int run_editor(Field& f) {
  draw(f);
  // The line is on the screen: the keys waiting now were typed ahead and are
  // dropped. Every key from here on is the line's, however fast it comes, and so is
  // text pasted while it is open; a paste never ends it.
  const platform::TypedLine line(platform::machine().keyboard);
  for (;;) {
    bool extended = false;
    const int c = read_key_code(extended);
    if (extended) {
      if (f.wide == nullptr || !type_insert(f, c)) extended_key(f, c);
      draw(f);
      continue;
    }
    switch (c) {
      case key_char::backspace: backspace(f); break;
      case key_char::enter:
        if (!f.masked()) trim_trailing_blanks(f);
        return finish(f, key_char::enter);
      case key_char::esc: return finish(f, key_char::esc);
      default:
        if (f.wide != nullptr) {
          if (const char32_t ch = typed_character(c)) type_character(f, c, ch);
        } else if (c >= 32 && c <= 126) {
          type_character(f, c);
        }
        break;
    }
    draw(f);
  }
}

}  // namespace

int edit_field(char* buffer, const FieldOptions& options) {
  const int length = options.length;
  const int width = std::min(options.width, length);  // never show cells past the buffer
  Field f{options.row, options.column, options.attr, buffer,  length, width,
          options.refused, options.separator, options.letter_case, {}};
  buffer[length - 1] = '\0';
  f.saved = buffer;
  if (!options.keep_text) std::memset(buffer, ' ', static_cast<std::size_t>(length - 1));
  fill_after_end(f);
  return run_editor(f);
}

int edit_text_field(std::string& text, const TextFieldOptions& options) {
  const int length = options.length;
  const int width = std::min(options.width, length);
  std::u32string characters = characters_of(text);
  if (characters.size() > static_cast<std::size_t>(length - 1)) characters.resize(static_cast<std::size_t>(length - 1));
  std::vector<char> glyphs(static_cast<std::size_t>(length), '\0');
  std::u32string wide(static_cast<std::size_t>(length), U'\0');
  for (std::size_t i = 0; i < characters.size(); ++i) {
    glyphs[i] = glyph_of(characters[i]);
    wide[i] = characters[i];
  }
  Field f{options.row, options.column, options.attr, glyphs.data(), length, width, nullptr, '\0',
          LetterCase::as_typed, {}};
  f.wide = wide.data();
  f.inserts = options.inserts;
  f.saved = glyphs.data();
  f.saved_wide = characters;
  f.saved_wide.push_back(U'\0');
  if (!options.keep_text) {
    std::memset(glyphs.data(), ' ', static_cast<std::size_t>(length - 1));
    std::fill(wide.begin(), wide.end() - 1, U' ');
  }
  fill_after_end(f);
  const int key = run_editor(f);
  text = utf8_of(std::u32string_view(wide.data()));
  return key;
}

}  // namespace corvina
