// The help box: its frame, labels and lines, the page keys, letters and topics,
// and what the help makes of files at and beyond the limits of the format.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "errors/messages.h"
#include "common/work_regions.h"
#include "tests/support/field_forms.h"
#include "tests/view/help_test_support.h"
#include "ui/field_editor.h"

namespace corvina::test {
namespace {

using HelpBox = HelpTest;

TEST_F(HelpBox, ShowsThePageInAFramedBoxWithItsLabels) {
  write_help(page({"First line", "", "Third line"}));
  show_until_keys_run_out();
  SCOPED_TRACE(sim.screen());
  EXPECT_TRUE(box_shown());
  EXPECT_EQ(sim.attr(7, 15), frame_attr);
  EXPECT_EQ(sim.attr(7, 37), frame_attr);
  EXPECT_EQ(sim.text(20, 17, 12), " Esc - Exit ");
  EXPECT_EQ(sim.attr(20, 17), frame_attr);
  EXPECT_EQ(page_label(), label_last);  // the only page is the last
  EXPECT_EQ(sim.attr(20, 52), frame_attr);
  // The lines from row 9, an empty one as an empty row; row 8 stays blank.
  EXPECT_EQ(sim.text(8, 17, 46), std::string(46, ' '));
  EXPECT_EQ(first_line(), "First line");
  EXPECT_EQ(sim.attr(9, 18), text_attr);
  EXPECT_EQ(sim.ch(9, 17), ' ');
  EXPECT_EQ(trimmed(box_line(1)), "");
  EXPECT_EQ(trimmed(box_line(2)), "Third line");
  EXPECT_EQ(sim.text(19, 17, 46), std::string(46, ' '));
  // The inner margin and the shadow.
  EXPECT_EQ(sim.ch(9, 16), 221);
  EXPECT_EQ(sim.ch(9, 63), 222);
  EXPECT_EQ(sim.attr(8, 65), 0x08);
  EXPECT_EQ(sim.attr(21, 66), 0x08);
  EXPECT_FALSE(sim.machine.video.cursor_on_screen());
}

TEST_F(HelpBox, EscPutsBackTheScreenBeneath) {
  write_help(page({"Only page"}));
  const auto before = snapshot();
  push({key::pgdn, key::f5, key::esc});
  show_help();
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(sim.keys.remaining(), 0u);
}

struct KeyCase {
  std::vector<std::uint16_t> keys;
  std::string first_line;
  std::string label;
};

TEST_F(HelpBox, PageKeysAndLettersChooseThePage) {
  write_help(page({"~z", "Page zero"}) + page({"Page one", "~A"}) + page({"~b", "Page two"}));
  const std::uint16_t a = 0x1E61, cap_a = 0x1E41, b = 0x3062, q = 0x1071, z = 0x2C7A;
  const std::vector<KeyCase> cases = {
      {{}, "Page zero", label_first},
      {{key::pgdn}, "Page one", label_middle},
      {{key::pgdn, key::pgdn}, "Page two", label_last},
      {{key::pgdn, key::pgdn, key::pgdn}, "Page two", label_last},
      {{key::pgup}, "Page zero", label_first},
      {{key::pgdn, key::pgup}, "Page zero", label_first},
      {{key::ctrl_pgdn}, "Page two", label_last},
      {{key::ctrl_pgdn, key::ctrl_pgup}, "Page zero", label_first},
      {{a}, "Page one", label_middle},
      {{cap_a}, "Page one", label_middle},
      {{b}, "Page two", label_last},
      {{key::pgdn, z}, "Page zero", label_first},  // a letter that marks page 0
      {{key::pgdn, q}, "Page zero", label_first},  // a letter with no mark
      {{key::pgdn, key::f5, 0x0231}, "Page one", label_middle},  // other keys do nothing
      {{key::pgdn, 0x1E00}, "Page one", label_middle},  // Alt+A has no character
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.keys));
    for (std::uint16_t k : c.keys) sim.keys.push(k);
    show_until_keys_run_out();
    EXPECT_EQ(first_line(), c.first_line);
    EXPECT_EQ(page_label(), c.label);
    // Marks are not stored: the next line is the page's second line or blank.
    EXPECT_EQ(trimmed(box_line(1)), "");
  }
}

struct TopicCase {
  std::string topic;
  std::string first_line;
};

TEST_F(HelpBox, TheTopicChoosesTheFirstPage) {
  write_help(page({"Index"}) + page({"!FileSpec", "Filespec page"}) + page({"!filespecs", "!renam", "Other"}) +
             page({"!delete.", "Delete page"}));
  const std::vector<TopicCase> cases = {
      {"", "Index"},
      {"filespec", "Filespec page"},
      {"delete", "Delete page"},  // the name ends at the first character not a letter
      {"rename", "Index"},        // no page marked for it
      {"copy", "Index"},
      {"renam", "Index"},         // not one of the topics
  };
  for (const TopicCase& c : cases) {
    SCOPED_TRACE(c.topic);
    program().help_topic = c.topic;
    show_until_keys_run_out();
    EXPECT_EQ(first_line(), c.first_line);
  }
}

TEST_F(HelpBox, F1InAFieldShowsTheFieldsTopicAndTheFieldGoesOn) {
  write_help(page({"Index"}) + page({"!filespec", "Filespec page"}));
  program().help_topic = "filespec";
  char field[13] = "*       .*  ";
  sim.keys.push(key::f1);
  EXPECT_THROW(edit_field(field, placed(filespec_form, 10, 61, 0x70)), ScriptExhausted);
  EXPECT_EQ(first_line(), "Filespec page");

  fill_screen();
  const auto before = snapshot();
  push({key::f1, key::esc});
  sim.keys.push_text("A");
  sim.keys.push(0x1C0D);
  EXPECT_EQ(edit_field(field, placed(filespec_form, 10, 61, 0x70)), 13);
  EXPECT_STREQ(field, "A       .*  ");
  // Only the field's cells differ from the screen before F1; they are in its colour.
  auto after = snapshot();
  for (int c = 61; c < 73; ++c) {
    const std::size_t at = static_cast<std::size_t>((9 * 80 + c - 1) * 2);
    EXPECT_EQ(after[at + 1], 0x70) << "column " << c;
    after[at] = before[at];
    after[at + 1] = before[at + 1];
  }
  EXPECT_EQ(after, before);
}

TEST_F(HelpBox, LongPagesAndLongLinesAreCutToTheBox) {
  std::vector<std::string> lines;
  for (int i = 1; i <= 13; ++i) lines.push_back("Line " + std::to_string(i));
  lines[2] = std::string(45, 'w') + "CUT";   // read in one piece, cut on the screen
  lines[3] = std::string(60, 'x') + "TAIL";  // read in two pieces, still one line
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  write_help(text + "<PAGE>\n" + page({"Next page"}));
  show_until_keys_run_out();
  SCOPED_TRACE(sim.screen());
  EXPECT_EQ(box_line(2), std::string(45, 'w'));
  EXPECT_EQ(box_line(3), std::string(45, 'x'));
  EXPECT_EQ(sim.ch(11, 63), 222);  // the margin is kept
  EXPECT_EQ(sim.ch(12, 63), 222);
  EXPECT_EQ(trimmed(box_line(10)), "Line 11");
  EXPECT_TRUE(box_shown());  // the 12th and 13th lines do not overwrite the frame
  EXPECT_EQ(page_label(), label_first);
  push({key::pgdn});
  show_until_keys_run_out();
  EXPECT_EQ(first_line(), "Next page");
}

TEST_F(HelpBox, ControlCharactersOfALineShowAsTheirGlyphsInsideTheBox) {
  // A lone carriage return survives text-mode reading; so do backspace, bell and the
  // other control codes.
  write_help(page({"Left\rRight", "Back\b\bspace", "Bell\a", "\x01\x0b\x1f\x7f"}));
  show_until_keys_run_out();
  SCOPED_TRACE(sim.screen());
  EXPECT_EQ(trimmed(box_line(0)), "Left\rRight");
  EXPECT_EQ(trimmed(box_line(1)), "Back\b\bspace");
  EXPECT_EQ(trimmed(box_line(2)), "Bell\a");
  EXPECT_EQ(trimmed(box_line(3)), "\x01\x0b\x1f\x7f");
  EXPECT_EQ(sim.speaker.beeps, 0);

  fill_screen();
  const auto before = snapshot();
  push({key::esc});
  show_help();
  EXPECT_EQ(snapshot(), before) << "nothing was written outside the box";
}

TEST_F(HelpBox, AFileWithoutAPageMarkShowsItsTextAsOnePage) {
  write_help("~c\nAll the text\nof a file\n");
  push({key::pgdn, 0x2E63});
  show_until_keys_run_out();
  EXPECT_EQ(first_line(), "All the text");
  EXPECT_EQ(trimmed(box_line(1)), "of a file");
  EXPECT_EQ(page_label(), label_last);
}

TEST_F(HelpBox, AnEmptyHelpTextShowsAnEmptyPage) {
  write_help("<END>\nnot read\n<PAGE>\n");
  show_until_keys_run_out();
  EXPECT_TRUE(box_shown());
  for (int k = 0; k < 11; ++k) EXPECT_EQ(trimmed(box_line(k)), "");
  EXPECT_EQ(page_label(), label_last);
}

TEST_F(HelpBox, TheEndMarkOrTheLastPageMarkEndsWhatIsShown) {
  write_help(page({"Page zero"}) + page({"Page one"}) + "Never shown\n~q\n<END>\n" + page({"~r", "Not read"}));
  const std::uint16_t q = 0x1071, r = 0x1372;
  for (std::uint16_t k : {key::ctrl_pgdn, key::pgdn}) sim.keys.push(k);
  show_until_keys_run_out();
  EXPECT_EQ(first_line(), "Page one");
  EXPECT_EQ(page_label(), label_last);
  // A mark after the last page mark, and one after the end mark, show page 0.
  push({key::pgdn, q});
  show_until_keys_run_out();
  EXPECT_EQ(first_line(), "Page zero");
  push({key::pgdn, r});
  show_until_keys_run_out();
  EXPECT_EQ(first_line(), "Page zero");
}

TEST_F(HelpBox, OnlyTheFirst99PagesAreShown) {
  std::string text;
  for (int p = 0; p < 120; ++p) text += page({"P" + std::to_string(p)}) + (p == 110 ? "~x\n" : "");
  write_help(text);
  push({key::ctrl_pgdn});
  show_until_keys_run_out();
  EXPECT_EQ(first_line(), "P98");
  EXPECT_EQ(page_label(), label_last);
  push({key::ctrl_pgdn, key::pgdn});
  show_until_keys_run_out();
  EXPECT_EQ(first_line(), "P98");
  push({key::ctrl_pgdn, key::pgup});
  show_until_keys_run_out();
  EXPECT_EQ(first_line(), "P97");
  push({0x2D78});  // x marks page 110, which is not read
  show_until_keys_run_out();
  EXPECT_EQ(first_line(), "P0");
}

// A help text of exactly `stored` stored bytes, with lines the reader does not store.
std::string help_text_of(std::size_t stored) {
  std::string text = "~a\r\n!copy\r\n";  // marks, and carriage returns, are not stored
  std::size_t count = 7;              // the closing "<PAGE>\n"
  while (count + 40 <= stored - 10) {
    text += std::string(39, 'x') + "\r\n";
    count += 40;
  }
  const std::size_t rest = stored - count;  // between 10 and 49 bytes: one more line
  text += std::string(rest - 1, 'y') + "\n";
  return text + "<PAGE>\n";
}

TEST_F(HelpBox, AStoredTextOf8399BytesIsShown) {
  write_help(help_text_of(8399));
  show_until_keys_run_out();
  EXPECT_TRUE(box_shown());
  EXPECT_EQ(first_line(), std::string(39, 'x'));
  EXPECT_EQ(sim.speaker.beeps, 0);
}

TEST_F(HelpBox, OneMoreStoredByteGivesTheTooLargeMessage) {
  write_help(help_text_of(8400));
  show_until_keys_run_out();
  SCOPED_TRACE(sim.screen());
  EXPECT_FALSE(box_shown());
  EXPECT_TRUE(screen_shows("Help file too large -"));
  EXPECT_TRUE(screen_shows("See manual for maximun file size."));
  EXPECT_TRUE(screen_shows("Press any key to continue"));
  EXPECT_EQ(sim.attr(9, 21), popup_frame_attr);

  // Any key ends the help with the screen as it was.
  fill_screen();
  const auto before = snapshot();
  sim.keys.push_text("x");
  show_help();
  EXPECT_EQ(snapshot(), before);
}

TEST_F(HelpBox, APieceOfLengthZeroGivesTheTooLargeMessage) {
  const char text[] = "Fine line\n\0after a zero\n<PAGE>\n";
  write_help(std::string(text, sizeof text - 1));
  show_until_keys_run_out();
  EXPECT_FALSE(box_shown());
  EXPECT_TRUE(screen_shows("Help file too large -"));
}

TEST_F(HelpBox, WithTheWorkBlockReleasedTheHelpUsesStorageOfItsOwn) {
  write_help(page({"Shown anyway"}));
  sim.machine.runtime.far_free(program().listing_buffer);
  program().listing_buffer = nullptr;
  program().listing_buffer_size = 0;
  show_until_keys_run_out();
  EXPECT_EQ(first_line(), "Shown anyway");
  EXPECT_EQ(program().listing_buffer, nullptr);

  fill_screen();
  const auto before = snapshot();
  push({key::esc});
  show_help();
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(program().listing_buffer, nullptr);
  EXPECT_EQ(program().listing_buffer_size, 0u);
}

TEST_F(HelpBox, TheHelpTextLivesInTheWorkBlockFromOffset2600) {
  write_help(page({"In the block"}));
  program().listing_buffer[region_help_text.offset - 1] = 0x5A;
  program().listing_buffer[rows_offset] = 0xA5;
  show_until_keys_run_out();
  const char* text = reinterpret_cast<const char*>(program().listing_buffer + region_help_text.offset);
  EXPECT_STREQ(text, "In the block\n<PAGE>\n");
  EXPECT_EQ(program().listing_buffer[region_help_text.offset - 1], 0x5A);
  EXPECT_EQ(program().listing_buffer[rows_offset], 0xA5);
}

}  // namespace
}  // namespace corvina::test
