// The help file that ships with the program fits the format and covers every topic.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "browser/browser_state.h"
#include "tests/support/file_text.h"
#include "tests/view/help_test_support.h"
#include "view/help_file.h"

namespace corvina::test {
namespace {

// Reads the copy in the source tree, so the tests judge the file as it is kept there and need no
// installed program.
std::string shipped_help() { return read_file(std::string(CORVINA_SOURCE_DIR) + "/data/corvina.hlp"); }

// The pages as written in the file: the stored lines between page marks, up to the
// end mark.
std::vector<std::vector<std::string>> pages_as_written(const std::string& file, std::size_t& stored,
                                                       std::set<char>& letters) {
  // Starts with one open page, so that lines before the first page mark have somewhere to go.
  std::vector<std::vector<std::string>> pages(1);
  std::istringstream in(file);
  stored = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.find("<END>") != std::string::npos) break;
    if (line.starts_with('~')) {
      // The letter follows the tilde directly. A bare "~" is recorded as a zero character, which
      // the a to z check in a later test then rejects.
      letters.insert(line.size() > 1 ? line[1] : '\0');
      continue;
    }
    // Lines beginning with "!" belong to no page and, like the tilde lines, take no room in the
    // stored text.
    if (line.starts_with('!')) continue;
    // One more for the line end. Page marks count as well: "ab" and "<PAGE>" together make 3 + 7 =
    // 10.
    stored += line.size() + 1;
    // Each mark opens the next page, so a file with two marks yields three pages, the last one
    // empty if nothing follows the second mark.
    if (line.find("<PAGE>") != std::string::npos)
      pages.emplace_back();
    else
      pages.back().push_back(line);
  }
  return pages;
}

using ShippedHelp = HelpTest;

TEST_F(ShippedHelp, EveryPageFitsTheBoxAndTheWholeFitsTheBlock) {
  const std::string file = shipped_help();
  ASSERT_FALSE(file.empty());
  std::size_t stored = 0;
  std::set<char> letters;
  auto pages = pages_as_written(file, stored, letters);
  // Strictly less, so at least one byte of the block stays free.
  EXPECT_LT(stored, help_text_limit);
  EXPECT_TRUE(pages.back().empty()) << "text after the last page mark is never shown";
  // The empty page after the last mark is no page of the help and must not enter the counts below.
  pages.pop_back();
  // One page for each topic and one for the index.
  EXPECT_GE(pages.size(), help_topics.size() + 1);
  EXPECT_LE(pages.size(), static_cast<std::size_t>(help_max_pages));
  for (std::size_t p = 0; p < pages.size(); ++p) {
    SCOPED_TRACE("page " + std::to_string(p));
    EXPECT_LE(pages[p].size(), static_cast<std::size_t>(help_page_lines));
    for (const std::string& line : pages[p]) {
      EXPECT_LE(line.size(), static_cast<std::size_t>(help_line_width)) << line;
      EXPECT_EQ(line.find('\r'), std::string::npos);
      // Only printable ASCII passes, so tabs and CP437 line-drawing characters fail too.
      for (char c : line) EXPECT_TRUE(c >= 32 && c <= 126) << line;
    }
  }
}

// Sets the program's own reader against pages_as_written, a separate and simpler reading of the
// same file. The two must agree on the stored size, the number of pages and every line.
TEST_F(ShippedHelp, EveryTopicAndEveryLetterHasAPageOfItsOwn) {
  const std::string file = shipped_help();
  write_help(file);
  auto text_file = sim.machine.runtime.open_text("C:\\corvina.hlp");
  ASSERT_NE(text_file, nullptr);
  // The reader is handed only a pointer without a length, so the buffer has to have the full size
  // of the limit.
  std::vector<char> text(help_text_limit);
  HelpTables tables;
  ASSERT_EQ(read_help_text(*text_file, text.data(), tables), HelpRead::ok);
  const int count = help_page_count(tables);

  std::size_t stored = 0;
  std::set<char> letters;
  const auto pages = pages_as_written(file, stored, letters);
  EXPECT_EQ(tables.stored, stored);
  EXPECT_EQ(static_cast<std::size_t>(count), pages.size() - 1);

  std::set<int> topic_pages;
  for (std::size_t t = 0; t < help_topics.size(); ++t) {
    SCOPED_TRACE(std::string(help_topics[t]));
    EXPECT_GT(tables.topics[t], 0);  // page 0 is the index
    topic_pages.insert(tables.topics[t]);
  }
  // The set drops duplicates, so equal sizes mean that no two topics share a page.
  EXPECT_EQ(topic_pages.size(), help_topics.size());

  // The letters of the commands, each marking a page beyond the index.
  for (char c : std::string("acdefgklmoprstuvyh")) EXPECT_TRUE(letters.count(c)) << c;
  for (char c : letters) {
    SCOPED_TRACE(std::string(1, c));
    // Guards the index below: "a" gives 0 and "z" gives 25, and anything else would fall outside
    // the letters.
    ASSERT_TRUE(c >= 'a' && c <= 'z');
    EXPECT_GT(tables.letters[static_cast<std::size_t>(c - 'a')], 0);
  }

  // Each page is shown whole: nothing is cut.
  for (int p = 0; p < count; ++p) {
    const auto shown = help_page_text(text.data(), tables, p);
    // Stops on a different line count, because the loop below uses one index for both lists.
    ASSERT_EQ(shown.size(), pages[static_cast<std::size_t>(p)].size()) << "page " << p;
    for (std::size_t k = 0; k < shown.size(); ++k) EXPECT_EQ(shown[k], pages[static_cast<std::size_t>(p)][k]);
  }
}

// Ties the help text to command_table, so that adding a command without updating its page fails
// here.
TEST_F(ShippedHelp, ACommandPageSaysSoWhenItsKeyDoesNothingYet) {
  write_help(shipped_help());
  auto text_file = sim.machine.runtime.open_text("C:\\corvina.hlp");
  ASSERT_NE(text_file, nullptr);
  std::vector<char> text(help_text_limit);
  HelpTables tables;
  ASSERT_EQ(read_help_text(*text_file, text.data(), tables), HelpRead::ok);

  struct CommandPage {
    char letter;
    std::uint16_t code;
  };
  const std::vector<CommandPage> commands = {
      {'g', 0x2207}, {'m', 0x320D}, {'s', 0x3F00}, {'y', 0x3C00}, {'e', 0x1205},
      {'c', 0x2E03}, {'o', 0x180F}, {'d', 0x2004}, {'r', 0x1312}, {'t', 0x1414},
      {'a', 0x1E01}, {'f', 0x2106}, {'v', 0x2F16}, {'p', 0x1910}, {'l', 0x260C},
  };
  for (const CommandPage& c : commands) {
    SCOPED_TRACE(std::string(1, c.letter));
    // A command counts as built when the table has an entry with its key code.
    const bool built = std::ranges::any_of(command_table, [&](const CommandEntry& e) { return e.code == c.code; });
    const auto lines = help_page_text(text.data(), tables, tables.letters[static_cast<std::size_t>(c.letter - 'a')]);
    ASSERT_FALSE(lines.empty());
    // Comparing the two truths catches both mistakes: a note left on a command that works, and a
    // missing note on one that does not.
    EXPECT_EQ(lines[0].find("(not in this version)") == std::string_view::npos, built) << lines[0];
  }
}

TEST_F(ShippedHelp, TheIndexNamesTheLettersOfThePages) {
  const std::string file = shipped_help();
  std::size_t first_page_end = file.find("<PAGE>");
  // Without a mark the substr below would take in the whole file, and entries on other pages would
  // pass as part of the index.
  ASSERT_NE(first_page_end, std::string::npos);
  for (const char* entry : {"G Up", "C ^C copy", "O ^O move", "D ^D Alt+D delete", "R ^R rename", "A ^A attributes",
                            "H F1 using help"})
    EXPECT_NE(file.substr(0, first_page_end).find(entry), std::string::npos) << entry;
}

}  // namespace
}  // namespace corvina::test
