#include "ui/field_editor.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <span>
#include <utility>
#include <vector>

#include "tests/support/field_forms.h"
#include "tests/support/keys.h"
#include "tests/support/program_fixture.h"

namespace corvina::test {
namespace {

using platform::sim::ScriptExhausted;

constexpr int row = 7;
constexpr int col = 3;
constexpr int attr = 0x0F;

// One script item: a key, or printable text typed as keys.
struct Typed {
  Typed(std::uint16_t key, int times = 1) : key(key), times(times) {}  // NOLINT: plain tables
  Typed(const char* text) : text(text) {}                               // NOLINT
  Typed(std::string text) : text(std::move(text)) {}                    // NOLINT
  std::uint16_t key = 0;
  int times = 1;
  std::string text;
};


struct EditCase {
  const char* name;
  Form form;
  std::string initial;
  std::vector<Typed> keys;
  int result;
  std::string text;  // the buffer afterwards
};

class FieldEditor : public ProgramFixture {
 protected:
  void script(const std::vector<Typed>& keys) {
    for (const Typed& k : keys) {
      if (k.text.empty())
        for (int i = 0; i < k.times; ++i) sim.keys.push(k.key);
      else
        sim.keys.push_text(k.text);
    }
  }

  int edit(const Form& f, const std::string& initial, std::vector<char>& buffer) {
    buffer.assign(static_cast<std::size_t>(f.length) + 8, '#');
    std::memcpy(buffer.data(), initial.c_str(), initial.size() + 1);
    return edit_field(buffer.data(), placed(f, row, col, attr));
  }

  // Runs the editor until the script runs out; the field is then still open.
  void edit_until_keys_run_out(const Form& f, const std::string& initial, const std::vector<Typed>& keys) {
    script(keys);
    std::vector<char> buffer;
    EXPECT_THROW(edit(f, initial, buffer), ScriptExhausted);
  }

  int cursor_column() const { return sim.machine.video.cursor_col() + 1; }
  int cursor_row() const { return sim.machine.video.cursor_row() + 1; }
};

std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }
std::string letters(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += static_cast<char>('A' + i % 26);
  return s;
}

TEST_F(FieldEditor, EditsAsEachKeyPrescribes) {
  const std::vector<EditCase> cases = {
      // Start, Ctrl+Home, Enter and Esc.
      {"keep 0 starts blank: Enter gives the empty text", command_form, "DIR", {key::enter}, 13, ""},
      {"Ctrl+Home brings back the text passed", command_form, "DIR", {"X", key::ctrl_home, key::enter}, 13, "DIR"},
      {"Ctrl+Home, End and typing continue the text passed", command_form, "DIR",
       {key::ctrl_home, key::end, "/W", key::enter}, 13, "DIR/W"},
      {"Enter trims the trailing blanks", command_form, "", {"abc", key::enter}, 13, "ABC"},
      {"Esc keeps the edits, untrimmed", command_form, "", {"ab", key::esc}, 27, "AB" + blanks(77)},
      {"keep 1 pads a short text with blanks", free_kept, "ab", {key::esc}, 27, "ab" + blanks(77)},
      {"letters keep their case when asked", free_kept, "", {"aB", key::enter}, 13, "aB"},
      // Free mode movement and deletion.
      {"typing overwrites", free_kept, "ABCDEF", {key::right, "xy", key::enter}, 13, "AxyDEF"},
      {"Del shifts the rest of the text left", free_kept, "ABCDEF", {key::right, key::del, key::enter}, 13, "ACDEF"},
      {"Backspace deletes left of the cursor", free_kept, "ABCDEF",
       {key::right, key::right, key::backspace, key::enter}, 13, "ACDEF"},
      {"Backspace at the first position of an unscrolled field does nothing", free_kept, "ABC",
       {key::backspace, "Z", key::enter}, 13, "ZBC"},
      {"Left stops at the start", free_kept, "ABC", {key::left, "Z", key::enter}, 13, "ZBC"},
      {"Ctrl+End blanks from the cursor on", free_kept, "ABCDEF",
       {key::right, key::right, key::ctrl_end, key::enter}, 13, "AB"},
      {"End on one character goes to position 2", free_kept, "A", {key::end, "Z", key::enter}, 13, "AZ"},
      {"End on a blank field stays", free_kept, "", {key::end, "Z", key::enter}, 13, "Z"},
      {"Home goes back to the start", free_kept, "ABC", {key::end, key::home, "Z", key::enter}, 13, "ZBC"},
      {"Backspace at position 1 of a scrolled field deletes left of the window", free_kept, "",
       {letters(44), {key::left, 43}, key::backspace, key::enter}, 13, letters(44).substr(1)},
      {"Left at the first position of a scrolled field scrolls back", free_kept, "",
       {letters(44), {key::left, 44}, "Z", key::enter}, 13, "Z" + letters(44).substr(1)},
      {"Right at the last position scrolls", free_kept, letters(50),
       {{key::right, 45}, "Z", key::enter}, 13, letters(45) + "Z" + letters(50).substr(46)},
      {"typing stops at the end of the buffer", free_kept, "", {letters(82), key::enter}, 13,
       letters(78) + letters(82).substr(81)},
      // Keys that do nothing, refused characters, type-ahead.
      {"Up, Down, Tab and Ins do nothing", free_kept, "ABC", {key::up, key::down, key::tab, key::ins, "Z", key::enter},
       13, "ZBC"},
      {"a refused character is not written", target_form, "", {"a*b", key::enter}, 13, "AB"},
      // Masked mode.
      {"the separator jumps to the first cell after it", filespec_form, "ABCDEFGH.TXT",
       {".", "Z", key::enter}, 13, "ABCDEFGH.ZXT"},
      {"Backspace after the separator blanks the last cell of the part before", filespec_form,
       "ABCDEFGH.TXT", {".", key::backspace, "Z", key::enter}, 13, "ABCDEFGZ.TXT"},
      {"Backspace inside a part blanks the cell left of the cursor", filespec_form, "ABCDEFGH.TXT",
       {key::right, key::right, key::backspace, key::enter}, 13, "A CDEFGH.TXT"},
      {"Del works within its part", rename_form, "ABCD    .TXT", {key::del, key::enter}, 13, "BCD     .TXT"},
      {"Del at a part's end blanks only that cell", rename_form, "ABCDEFGH.TXT",
       {key::end, {key::left, 3}, key::del, key::enter}, 13, "ABCDEFG .TXT"},
      {"Right steps over the separator", filespec_form, "ABCDEFGH.TXT",
       {{key::right, 8}, "Z", key::enter}, 13,
       "ABCDEFGH.ZXT"},
      {"Left steps back over the separator", filespec_form, "ABCDEFGH.TXT",
       {".", key::left, "Z", key::enter}, 13, "ABCDEFGZ.TXT"},
      {"typing steps over the separator", date_form, " 1/05/92", {"12", "3", key::enter}, 13, "12/35/92"},
      {"Enter keeps the blanks of a masked field", filespec_form, "*       .*  ", {key::enter}, 13,
       "*       .*  "},
      {"masked End goes after the last filled cell", filespec_form, "AB      .T  ",
       {key::end, "Z", key::enter}, 13, "AB      .TZ "},
      {"masked End steps over a separator after the last filled cell", filespec_form, "ABCDEFGH.   ",
       {key::end, "Z", key::enter}, 13, "ABCDEFGH.Z  "},
      {"masked Ctrl+End keeps the separators", date_form, "12/25/91", {key::right, key::ctrl_end, key::enter},
       13, "1 /  /  "},
      {"a separator with none after the cursor does nothing", date_form, "12/25/91",
       {"//", "/", "7", key::enter}, 13, "12/25/71"},
      {"masked letters are turned to lower case", time_form, " 9:05A", {key::end, "P", key::enter}, 13,
       " 9:05p"},
      {"the rename set refuses backslash and colon", rename_form, "ABCDEFGH.TXT",
       {"\\:Z", key::enter}, 13, "ZBCDEFGH.TXT"},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    script(c.keys);
    std::vector<char> buffer;
    EXPECT_EQ(edit(c.form, c.initial, buffer), c.result);
    EXPECT_EQ(std::string(buffer.data()), c.text);
    EXPECT_EQ(buffer[static_cast<std::size_t>(c.form.length)], '#') << "wrote past the buffer";
    EXPECT_FALSE(sim.machine.video.cursor_on_screen());
    EXPECT_EQ(sim.keys.remaining(), 0u);
  }
}

TEST_F(FieldEditor, RefusedCharactersBeepAndLeaveTheTextAlone) {
  std::vector<char> buffer;
  sim.keys.push_text("*?");
  sim.keys.push(key::enter);
  EXPECT_EQ(edit(rename_form, "ABCD    .TXT", buffer), 13);
  EXPECT_EQ(std::string(buffer.data()), "ABCD    .TXT");
  EXPECT_EQ(sim.speaker.beeps, 2);
}

TEST_F(FieldEditor, RefusedSetsBeginWithCharacter254) {
  for (const char* set : {refused_in_paths, refused_in_patterns, refused_in_names, refused_in_dates_and_times})
    EXPECT_EQ(static_cast<unsigned char>(set[0]), 254);
  EXPECT_STREQ(refused_in_paths + 1, "\"/[]|<>+=;,*?");
  EXPECT_STREQ(refused_in_patterns + 1, "\"/[]|<>+=;,");
}

TEST_F(FieldEditor, StartsBlankInItsAttributeWithTheCursorOnTheFirstCell) {
  edit_until_keys_run_out(command_form, "DIR", {});
  EXPECT_EQ(sim.text(row, col, 44), blanks(44));
  EXPECT_EQ(sim.attr(row, col), attr);
  EXPECT_EQ(sim.attr(row, col + 43), attr);
  EXPECT_EQ(sim.ch(row, col - 1), ' ');  // no «: nothing scrolled out
  EXPECT_EQ(sim.ch(row, col + 44), 175);  // »: the buffer goes on to the right
  EXPECT_EQ(cursor_column(), col);
  EXPECT_EQ(cursor_row(), row);
}

TEST_F(FieldEditor, FreeModeScrollsAtThe44thCharacter) {
  edit_until_keys_run_out(command_form, "", {letters(43).c_str()});
  EXPECT_EQ(sim.text(row, col, 43), letters(43));
  EXPECT_EQ(sim.ch(row, col - 1), ' ');
  EXPECT_EQ(cursor_column(), col + 43);  // the last position

  edit_until_keys_run_out(command_form, "", {letters(44).c_str()});
  EXPECT_EQ(sim.ch(row, col - 1), 174);  // «
  EXPECT_EQ(sim.text(row, col, 44), letters(44).substr(1) + " ");
  EXPECT_EQ(cursor_column(), col + 43);

  edit_until_keys_run_out(command_form, "", {letters(44).c_str(), key::home});
  EXPECT_EQ(sim.ch(row, col - 1), ' ');
  EXPECT_EQ(sim.text(row, col, 44), letters(44).substr(0, 44));
  EXPECT_EQ(cursor_column(), col);
}

TEST_F(FieldEditor, EndOnALongTextShowsItsEndWithOneBlankAfterIt) {
  const std::string text = letters(60);
  edit_until_keys_run_out(free_kept, text, {key::end});
  // Offset 17: the window shows characters 18 to 60 and a blank.
  EXPECT_EQ(sim.text(row, col, 44), text.substr(17) + " ");
  EXPECT_EQ(sim.ch(row, col - 1), 174);
  EXPECT_EQ(sim.ch(row, col + 44), 175);
  EXPECT_EQ(cursor_column(), col + 43);

  // A text filling the whole buffer: the window ends on its last character.
  const std::string full = letters(79);
  edit_until_keys_run_out(free_kept, full, {key::end});
  EXPECT_EQ(sim.text(row, col, 44), full.substr(35));
  EXPECT_EQ(sim.ch(row, col + 44), ' ');  // » gone: nothing beyond
  EXPECT_EQ(cursor_column(), col + 43);
}

TEST_F(FieldEditor, EnterAndEscBlankTheMarkersAndParkTheCursor) {
  for (std::uint16_t key : {key::enter, key::esc}) {
    sim.keys.push_text(letters(50));
    sim.keys.push(key);
    std::vector<char> buffer;
    edit(command_form, "", buffer);
    EXPECT_EQ(sim.ch(row, col - 1), ' ');
    EXPECT_EQ(sim.ch(row, col + 44), ' ');
    EXPECT_FALSE(sim.machine.video.cursor_on_screen());
  }
}

TEST_F(FieldEditor, MaskedFieldsShowNoMarkers) {
  sim.machine.video.put_cell(row - 1, col - 2, {'x', 0x07});
  sim.machine.video.put_cell(row - 1, col + 11, {'y', 0x07});
  edit_until_keys_run_out(filespec_form, "*       .*  ", {});
  EXPECT_EQ(sim.text(row, col - 1, 14), "x*       .*  y");
}

// Keys already waiting when the line opens were typed ahead and are dropped; keys
// that arrive while it is open are typed, in order, however many come in one read.
TEST_F(FieldEditor, KeysWaitingAtTheOpeningAreDroppedAndABurstWhileOpenIsTyped) {
  sim.keys.push(0x3042, 0, true);  // "B", waiting before the line opened
  sim.keys.push(0x1F53, 0, true);  // "S"
  sim.keys.push_text("A");
  sim.keys.push_burst("bcd");      // arrives together while the line is open
  sim.keys.push_text("E");
  sim.keys.push(key::enter);
  std::vector<char> buffer;
  EXPECT_EQ(edit(free_kept, "", buffer), 13);
  EXPECT_EQ(std::string(buffer.data()), "AbcdE");
  EXPECT_EQ(sim.keys.remaining(), 0u);
}

// A whole line in one read, its Enter included, goes into every kind of field as if
// typed key by key: each field's own character rules and case still apply.
TEST_F(FieldEditor, ALineInOneReadArrivesWholeInEveryField) {
  const std::string forty = "abcdefghij-klmnopqrs.tuv/wxyz[0123]45678";
  ASSERT_EQ(forty.size(), 40u);
  struct Case {
    const char* what;
    Form form;
    std::string initial;
    std::string text;
  };
  const Case cases[] = {
      {"target", target_form, "", "ABCDEFGHIJ-KLMNOPQRS.TUVWXYZ012345678"},
      {"command", command_form, "", "ABCDEFGHIJ-KLMNOPQRS.TUV/WXYZ[0123]45678"},
      // The extension's last cell takes every character after it fills.
      {"filespec", filespec_form, "        .   ", "ABCDEFGH.IJ8"},
      {"rename", rename_form, "        .   ", "ABCDEFGH.IJ8"},
  };
  for (const Case& c : cases) {
    sim.keys.push_burst(forty + "\r");
    std::vector<char> buffer;
    EXPECT_EQ(edit(c.form, c.initial, buffer), 13) << c.what;
    EXPECT_EQ(std::string(buffer.data()), c.text) << c.what;
    EXPECT_EQ(sim.keys.remaining(), 0u) << c.what;
  }
}

// A paste is one action of the user: its characters go in as if typed, one after
// another, though they arrive all at once; its line end does not act as Enter.
TEST_F(FieldEditor, PastedTextIsTypedInAndNeverEndsTheLine) {
  struct Case {
    const char* what;
    Form form;
    std::string initial;
    std::string paste;
    std::string text;
  };
  const Case cases[] = {
      {"a command", free_kept, "", "touch pasted.txt", "touch pasted.txt"},
      {"a line end and what follows it", free_kept, "", "ls -l\nrm -rf *", "ls -l"},
      {"control characters", free_kept, "", "a\tb\x1b[1mc", "ab[1mc"},
      {"over the text, at the cursor", free_kept, "12345", "ab", "ab345"},
      {"letters turned as typed ones are", command_form, "", "dir a*", "DIR A*"},
      {"a refused character", target_form, "", "a?b", "AB"},
      {"the separator jumps", filespec_form, "        .   ", "ab.c", "AB      .C  "},
  };
  for (const Case& c : cases) {
    sim.keys.push_paste(c.paste);
    sim.keys.push(key::enter);
    std::vector<char> buffer;
    EXPECT_EQ(edit(c.form, c.initial, buffer), 13) << c.what;
    EXPECT_EQ(std::string(buffer.data()), c.text) << c.what;
    EXPECT_EQ(sim.keys.remaining(), 0u) << c.what;
  }
}

// The text is written verbatim: a control character a caller's text holds shows as its
// glyph and moves nothing off the field's row.
TEST_F(FieldEditor, ControlCharactersOfTheTextShowAsGlyphs) {
  sim.machine.video.put_cell(row, col - 1, {'x', 0x07});  // the row below the field
  edit_until_keys_run_out(free_kept, "a\nb\rc\bd\a", {});
  EXPECT_EQ(sim.text(row, col, 8), "a\nb\rc\bd\a");
  EXPECT_EQ(sim.ch(row + 1, col), 'x');
  EXPECT_EQ(sim.speaker.beeps, 0);
}

// A field whose right marker stands in the screen's last cell leaves the screen
// where it is: the marker is put into its cell, not written at the console's cursor.
TEST_F(FieldEditor, AMarkerInTheLastCellDoesNotScrollTheScreen) {
  sim.machine.video.put_cell(0, 0, {'t', 0x07});
  sim.keys.push(key::enter);
  std::vector<char> buffer(81, '\0');
  EXPECT_EQ(edit_field(buffer.data(), {.row = 25, .column = 36, .attr = attr, .length = 80, .width = 45}), 13);
  EXPECT_EQ(sim.ch(1, 1), 't');
  EXPECT_EQ(sim.ch(25, 80), ' ');
}

TEST_F(FieldEditor, AKeyTypedWhileAPasteGoesInIsTypedAfterIt) {
  sim.keys.push_text("A");
  sim.keys.push_paste("bc");
  sim.keys.push(0x1F53, 0, true);  // "S", typed while the paste went in
  sim.keys.push_text("D");
  sim.keys.push(key::enter);
  std::vector<char> buffer;
  EXPECT_EQ(edit(free_kept, "", buffer), 13);
  EXPECT_EQ(std::string(buffer.data()), "AbcSD");
}

TEST_F(FieldEditor, APasteMadeBeforeTheLineOpenedIsDropped) {
  sim.keys.push_paste("rm -rf *", true);
  sim.keys.push_text("x");
  sim.keys.push(key::enter);
  std::vector<char> buffer;
  EXPECT_EQ(edit(free_kept, "", buffer), 13);
  EXPECT_EQ(std::string(buffer.data()), "x");
}

}  // namespace
}  // namespace corvina::test

namespace corvina::test {
namespace {

class TextField : public ProgramFixture {
 protected:
  int edit(std::string& text, int keep = 0, std::span<const FieldInsert> inserts = {}) {
    return edit_text_field(
        text, {.row = row, .column = col, .attr = attr, .length = 80, .width = 45, .keep_text = keep != 0, .inserts = inserts});
  }
};

// The command line takes every character the terminal sends and gives the line back
// as typed, in UTF-8; each character fills one cell as its PC glyph, or ■.
TEST_F(TextField, TakesEveryCharacterAndShowsItsGlyph) {
  sim.keys.push_burst("touch caf\xC3\xA9.txt \xE6\x97\xA5.txt");
  std::string text;
  EXPECT_THROW(edit(text), ScriptExhausted);
  EXPECT_EQ(sim.text(row, col, 20), "touch caf\x82.txt \xFE.txt");

  sim.keys.push_burst("touch caf\xC3\xA9.txt \xE6\x97\xA5.txt\r");
  EXPECT_EQ(edit(text), 13);
  EXPECT_EQ(text, "touch caf\xC3\xA9.txt \xE6\x97\xA5.txt");
}

// Editing moves characters, not bytes: Backspace takes a whole character, and
// bytes of the text that are not UTF-8 come back as they were.
TEST_F(TextField, EditsCharactersAndKeepsBytesThatAreNotUtf8) {
  std::string text = "a\xFF\x01\xE6\x97\xA5z";
  sim.keys.push(key::end);
  sim.keys.push(key::backspace);
  sim.keys.push(key::backspace);
  sim.keys.push_burst("\xC3\xBC\r");
  EXPECT_EQ(edit(text, 1), 13);
  EXPECT_EQ(text, "a\xFF\x01\xC3\xBC");

  text = "ls \xFF";
  sim.keys.push_text("x");
  sim.keys.push(key::ctrl_home);
  sim.keys.push(key::enter);
  EXPECT_EQ(edit(text), 13);
  EXPECT_EQ(text, "ls \xFF");
  EXPECT_EQ(sim.text(row, col, 4), "ls \xFE");
}

// An insert key types its text at the cursor; a text that does not fit in the rest
// of the line beeps and goes in not at all.
TEST_F(TextField, InsertKeysTypeTheirTextOrNothing) {
  const std::uint16_t f3 = platform::bios_key("F3");
  const std::uint16_t f4 = platform::bios_key("F4");
  const std::array inserts{FieldInsert{f3, "'Quarterly Report.txt'"}, FieldInsert{f4, "'\xE6\x97\xA5.txt'"}};
  sim.keys.push_text("cat ");
  sim.keys.push(f3);
  sim.keys.push_text(" ");
  sim.keys.push(f4);
  sim.keys.push(key::enter);
  std::string text;
  EXPECT_EQ(edit(text, 0, inserts), 13);
  EXPECT_EQ(text, "cat 'Quarterly Report.txt' '\xE6\x97\xA5.txt'");

  const std::string filler(60, 'x');
  sim.keys.push_text(filler);
  sim.keys.push(f3);  // 22 characters, 19 cells left
  sim.keys.push(key::enter);
  EXPECT_EQ(edit(text, 0, inserts), 13);
  EXPECT_EQ(text, filler);
  EXPECT_EQ(sim.speaker.beeps, 1);
}

// The DOS name fields keep their rules: a character beyond ASCII is not typed.
TEST_F(TextField, DosFieldsTakeNoCharacterBeyondAscii) {
  sim.keys.push_burst("a\xC3\xA9\xE6\x97\xA5" "b\r");
  std::vector<char> buffer(81, '\0');
  EXPECT_EQ(edit_field(buffer.data(), placed(target_form, row, col, attr)), 13);
  EXPECT_EQ(std::string(buffer.data()), "AB");
}

}  // namespace
}  // namespace corvina::test
