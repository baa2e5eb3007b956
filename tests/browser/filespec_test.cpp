// Ctrl+F: the filespec edited in the status panel area, and the listing
// read again only when it changed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/browser/file_command_fixture.h"

namespace corvina::test {
namespace {

using NameList = std::vector<std::string>;

// Plays Ctrl+F with queued keys: they edit a field laid over the status panel, Enter hands the
// filespec to the browser and Esc drops it. Whether the directory was read again shows in the mark
// on NOTES.TXT, which mark_notes() sets beforehand and notes_marked() looks for afterwards. A case
// that changes the filespec has to put *.* back, or the next one starts from a shorter listing.
struct FilespecTest : FileCommandFixture {
  // By name the rows are A, C, ABACUS.TXT, NOTES.TXT and PLAN.DOC, so NOTES.TXT is three Downs
  // from the top.
  FilespecTest() {
    sim.write_file("notes.txt", "n");
    sim.write_file("plan.doc", "p");
    sim.write_file("abacus.txt", "a");
    type({key::f9});
  }
  static constexpr int field_row = status_row + 2;
  static constexpr int field_col = status_col + 7;
  // Marks NOTES.TXT (the bar goes on to PLAN.DOC): a read of the directory takes the
  // mark away.
  void mark_notes() { type({key::down, key::down, key::down, key::ctrl_m}); }
  // Looks the file up by name because its row changes with the filespec. A file that is not listed
  // counts as not marked.
  bool notes_marked() const {
    for (int row = list_top; row <= list_bottom; ++row) {
      if (name_on(row) == "NOTES    TXT") return sim.ch(row, list_left) == 251;
    }
    return false;
  }
};

TEST_F(FilespecTest, TheDialogInThePanelAreaShowsTheFilespecInItsPaddedForm) {
  std::string shown;
  type({key::ctrl_f});
  // The dialog is gone when the run ends, so the checks are made from inside it.
  then([&] {
    EXPECT_EQ(sim.text(status_row, status_col, 25), "  ** Change Filespec **  ");
    EXPECT_EQ(sim.text(status_row + 1, status_col, 25), std::string(25, ' '));
    // Eight places for the name, the dot and three for the extension.
    EXPECT_EQ(sim.text(field_row, field_col, 12), "*       .*  ");
    EXPECT_EQ(sim.attr(field_row, field_col), 0x03) << "cyan on black from black on cyan";
    EXPECT_EQ(sim.attr(status_row, status_col), 0x30);
    EXPECT_EQ(sim.text(status_row + 4, status_col + 2, 21), "\x11\xC4 \xC4\x10 \x11\xC4\xC4\xD9 ^End ^Home");
    EXPECT_EQ(sim.text(status_row + 5, status_col, 25), "       Esc to abort      ");
    EXPECT_TRUE(sim.machine.video.cursor_on_screen());
    // Proves that the step above really ran; otherwise its checks could be missed without a
    // failure.
    shown = "checked";
  });
  type({key::esc});
  browse_until_waiting();
  EXPECT_EQ(shown, "checked");
  EXPECT_EQ(status_line(0).substr(0, 13), " Total Space ") << "the panel is drawn again";
}

TEST_F(FilespecTest, EnterWithoutAChangeAndEscAfterTypingReadNothingAgain) {
  mark_notes();
  type({key::ctrl_f, key::enter});
  type({key::ctrl_f, key::letter('q'), key::letter('.'), key::letter('z'), key::esc});
  browse_until_waiting();
  EXPECT_TRUE(notes_marked()) << "the listing was not read again";
  EXPECT_EQ(path_line().substr(0, 8), " C:\\*.* ");
  EXPECT_EQ(bar_name(), "PLAN     DOC");
}

TEST_F(FilespecTest, TheNewFilespecIsReadAsTyped) {
  struct Case {
    const char* what;
    std::vector<std::uint16_t> keys;
    const char* path;
    NameList files;
  };
  const Case cases[] = {
      {"txt over the extension", {key::letter('.'), key::letter('t'), key::letter('x'), key::letter('t')},
       " C:\\*.TXT ", {"ABACUS   TXT", "NOTES    TXT"}},
      {"a blank cuts the name part",
       {key::letter('a'), key::letter('b'), key::letter(' '), key::letter('c'), key::letter('d')}, " C:\\AB.* ", {}},
      {"a name with wildcards", {key::letter('?'), key::letter('?'), key::letter('a'), key::letter('*')},
       " C:\\??A*.* ", {"ABACUS   TXT", "PLAN     DOC"}},
      {"a field blanked with Ctrl+End", {key::ctrl_end}, " C:\\. ", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    mark_notes();
    type({key::ctrl_f});
    for (const std::uint16_t k : c.keys) type({k});
    type({key::enter});
    browse_until_waiting();
    // The expected text ends in a blank, so a longer filespec on the path line would not pass.
    EXPECT_EQ(path_line().substr(0, std::string(c.path).size()), c.path);
    NameList files = window_names();
    files.erase(files.begin(), files.begin() + 2);  // the drive rows
    EXPECT_EQ(files, c.files);
    EXPECT_FALSE(notes_marked());
    EXPECT_EQ(bar_row(), list_top);
    // Back to every file for the next case.
    type({key::ctrl_f, key::home, key::letter('*'), key::ctrl_end, key::letter('.'), key::letter('*'), key::enter});
    type({key::f9});
  }
}

// The first Esc closes the help, the second the field under it.
TEST_F(FilespecTest, F1InTheFieldShowsTheFilespecHelp) {
  sim.write_file("corvina.hlp", "Index\n<PAGE>\n!filespec\nWhich files show\n<PAGE>\n");
  set_field_help(show_help);
  std::string help;
  type({key::ctrl_f, key::f1});
  capture_screen(help);
  type({key::esc, key::esc});
  browse_until_waiting();
  EXPECT_NE(help.find("Which files show"), std::string::npos) << help;
}

}  // namespace
}  // namespace corvina::test
