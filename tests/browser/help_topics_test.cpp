// F1 in each dialog of the browser opens the page of the shipped help file for what
// is being asked, read from where the program keeps it, outside every drive.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/browser/browser_fixture.h"
#include "ui/field_editor.h"
#include "view/help.h"

namespace corvina::test {
namespace {

class HelpTopicsTest : public BrowserFixture {
 protected:
  HelpTopicsTest() {
    shipped_help_file() = std::string(CORVINA_SOURCE_DIR) + "/data/corvina.hlp";
    set_field_help(show_help);  // as the program does at its start
    sim.write_file("notes.txt", "some notes\n");
  }
  // The first line of the page the help box shows.
  std::string help_title() const { return trimmed(sim.text(9, 18, 45)); }  // as the file writes it
};

TEST_F(HelpTopicsTest, F1InEachDialogOpensThePageForIt) {
  struct Case {
    const char* what;
    std::vector<std::uint16_t> keys;  // from the bar on NOTES.TXT up to the question
    const char* title;
  };
  const std::uint16_t n = platform::key_code("N");
  const std::vector<Case> cases = {
      {"the browser", {}, " Corvina help: PgDn, PgUp turn the pages,"},
      {"copy's target", {platform::key_code("Ctrl+C")}, " COPY - ^C"},
      {"move's target", {platform::key_code("Ctrl+O")}, " MOVE - ^O"},
      {"the delete prompt", {platform::key_code("Ctrl+D")}, " DELETE - ^D or Alt+D"},
      {"the new name", {platform::key_code("Ctrl+R")}, " RENAME - ^R"},
      {"the date", {platform::key_code("Ctrl+T")}, " DATE AND TIME - ^T"},
      {"the time", {platform::key_code("Ctrl+T"), key::enter}, " DATE AND TIME - ^T"},
      {"the attributes", {platform::key_code("Ctrl+A")}, " ATTRIBUTES - ^A"},
      {"the filespec", {platform::key_code("Ctrl+F")}, " FILESPEC - ^F"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    type({n});
    for (std::uint16_t k : c.keys) sim.keys.push(k);
    type({key::f1});
    browse_until_waiting();
    EXPECT_EQ(sim.text(7, 37, 6), " Help ") << sim.screen();
    EXPECT_EQ(help_title(), c.title) << sim.screen();
    EXPECT_EQ(sim.speaker.beeps, 0) << "no question about a missing help file";
    sim.speaker.beeps = 0;
  }
}

}  // namespace
}  // namespace corvina::test
