// Host names quoted for an sh-family command line, checked against sh itself: each
// quoted name must come back from sh as exactly one word, byte for byte.
#include "program/sh_quote.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/run_output.h"

namespace corvina::test {
namespace {

TEST(ShQuote, EveryNameComesBackFromShAsOneWord) {
  const std::vector<std::string> names = {
      "Quarterly Report.txt", "it's here.txt", "''", "$HOME `id` $(id) \\ \"*\" ?", "a\nb\tc", "caf\xC3\xA9 \xFF.txt", "-rf"};
  EXPECT_EQ(sh_quoted("it's here.txt"), "'it'\\''s here.txt'");
  for (const std::string& name : names) {
    // printf writes the word between markers, so that blanks and line ends show.
    const std::string out = run_output("printf '<%s>' " + sh_quoted(name));
    EXPECT_EQ(out, "<" + name + ">") << name;
  }
  const std::string all = run_output("printf '<%s>' " + sh_quoted_names(names));
  std::string expected;
  for (const std::string& name : names) expected += "<" + name + ">";
  EXPECT_EQ(all, expected);
}

TEST(ShQuote, NoNamesGiveNothing) {
  EXPECT_EQ(sh_quoted_names({}), "");
  const std::vector<std::string> empty_only = {""};
  EXPECT_EQ(sh_quoted_names(empty_only), "");
}

}  // namespace
}  // namespace corvina::test
