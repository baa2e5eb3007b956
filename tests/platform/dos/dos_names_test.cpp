// How host names become DOS names: short names, aliases, twins, collisions,
// device names, and the names that DOS calls accept.
#include "platform/dos/dos_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/platform/dos/dos_test_support.h"

namespace corvina::platform {
namespace {

// The DOS name of each host name, mapped as one directory.
std::map<std::string, std::string> map_names(const std::vector<std::string>& hosts) {
  // The views point into the strings of hosts, which must stay unchanged while the mapping uses
  // them. The names come back by position: names[i] belongs to hosts[i].
  std::vector<std::string_view> views(hosts.begin(), hosts.end());
  std::vector<FcbName> names;
  NameTable table;
  map_directory_names(views, names, table);
  std::map<std::string, std::string> out;
  for (std::size_t i = 0; i < hosts.size(); ++i) out[hosts[i]] = dos_text(names[i]);
  return out;
}

// With no neighbours there are no twins or collisions, so this is the name that a host name gets
// on its own merits.
std::string alone(const std::string& host) { return map_names({host})[host]; }

TEST(DosNames, HostNamesMapToShortNamesOrAliases) {
  struct Case {
    const char* host;
    const char* shown;  // a regular expression over the DOS name
  };
  // For "Quarterly Report.txt" the base gives QUAR, then ~ and three hash characters, then TXT.
  // "x~~y" is valid as it stands, but "x~~~~y~~z" has nine characters and needs an alias, in which
  // the tildes of the base become _ and give X___. The hash characters are matched by class, not
  // by value.
  const Case cases[] = {
      // valid short names keep their upper-case form
      {"README.TXT", "README\\.TXT"},
      {"readme.txt", "README\\.TXT"},
      {"Makefile", "MAKEFILE"},
      {"x", "X"},
      {"a~b.c", "A~B\\.C"},
      {"!#$%&'()._-@", "!#\\$%&'\\(\\)\\._-@"},
      {"{A}^`~.{}", "\\{A\\}\\^`~\\.\\{\\}"},
      // long names: four base characters, ~, three hash characters, the extension
      {"Quarterly Report.txt", "QUAR~[0-9A-Z]{3}\\.TXT"},
      {"verylongname.txt", "VERY~[0-9A-Z]{3}\\.TXT"},
      {"a.toolong", "A~[0-9A-Z]{3}\\.TOO"},
      {"name.", "NAME~[0-9A-Z]{3}"},
      // names with blanks: the blanks are dropped
      {"my file.txt", "MYFI~[0-9A-Z]{3}\\.TXT"},
      {" x .t t", "X~[0-9A-Z]{3}\\.TT"},
      // dot names: leading dots dropped
      {".bashrc", "BASH~[0-9A-Z]{3}"},
      {".config.d", "CONF~[0-9A-Z]{3}\\.D"},
      {"...", "~[0-9A-Z]{3}"},
      // several dots: the last one starts the extension, the others become _
      {"archive.tar.gz", "ARCH~[0-9A-Z]{3}\\.GZ"},
      {"a.b.c", "A_B~[0-9A-Z]{3}\\.C"},
      // characters DOS refuses become _, one for each UTF-8 character
      {"a+b.txt", "A_B~[0-9A-Z]{3}\\.TXT"},
      {"caf\xc3\xa9.txt", "CAF_~[0-9A-Z]{3}\\.TXT"},
      {"\xc3\xa9t\xc3\xa9", "_T_~[0-9A-Z]{3}"},
      {"\xe6\x97\xa5\xe6\x9c\xac.txt", "__~[0-9A-Z]{3}\\.TXT"},
      {"x~~y", "X~~Y"},
      {"x~~~~y~~z", "X___~[0-9A-Z]{3}"},
      // device names, with any extension, get an alias
      {"con", "CON~[0-9A-Z]{3}"},
      {"CON.TXT", "CON~[0-9A-Z]{3}\\.TXT"},
      {"lpt1.doc", "LPT1~[0-9A-Z]{3}\\.DOC"},
      {"Nul", "NUL~[0-9A-Z]{3}"},
      {"com4", "COM4~[0-9A-Z]{3}"},
      {"com5", "COM5"},
  };
  for (const Case& c : cases) {
    const std::string shown = alone(c.host);
    // regex_match must cover the whole name, so an extra character before or after the pattern
    // fails.
    EXPECT_TRUE(std::regex_match(shown, std::regex(c.shown))) << c.host << " shows as " << shown;
    // Eight characters, a dot and three more make 12.
    EXPECT_LE(shown.size(), 12u) << c.host;
  }
}

TEST(DosNames, AnAliasDependsOnTheWholeNameOnly) {
  // Each call maps with a new table, so equal results show that nothing is carried over from an
  // earlier mapping.
  EXPECT_EQ(alone("Quarterly Report.txt"), alone("Quarterly Report.txt"));
  // Both show as QUAR~ and .TXT, so the difference can only lie in the hash, which therefore
  // depends on upper and lower case.
  EXPECT_NE(alone("Quarterly Report.txt"), alone("Quarterly report.txt"));
  const std::string alias = alone("Quarterly Report.txt");
  // Other names around it, short and long, never change it.
  const auto many = map_names({"Quarterly Report.txt", "a.txt", "Quarterly Summary.txt", "QUARTER.TXT",
                               "quarterly report.TXT", "Zebra crossing.txt"});
  EXPECT_EQ(many.at("Quarterly Report.txt"), alias);
}

TEST(DosNames, CaseTwinsLeaveTheShortNameToTheCapitalsOrTheFirstInByteOrder) {
  // README.TXT is listed second and still keeps the short name; the position in the list does not
  // decide. The other two would both be README.TXT in capitals and so fall back to aliases, which
  // must differ.
  const auto three = map_names({"readme.txt", "README.TXT", "ReadMe.txt"});
  EXPECT_EQ(three.at("README.TXT"), "README.TXT");
  EXPECT_TRUE(std::regex_match(three.at("readme.txt"), std::regex("READ~[0-9A-Z]{3}\\.TXT")));
  EXPECT_TRUE(std::regex_match(three.at("ReadMe.txt"), std::regex("READ~[0-9A-Z]{3}\\.TXT")));
  EXPECT_NE(three.at("readme.txt"), three.at("ReadMe.txt"));

  // Neither name is all capitals here, so byte order decides, again against the order of the list.
  const auto two = map_names({"readme.txt", "Readme.txt"});
  EXPECT_EQ(two.at("Readme.txt"), "README.TXT");  // 'R' comes before 'r'
  EXPECT_NE(two.at("readme.txt"), "README.TXT");
}

TEST(DosNames, CollidingAliasesAreToldApartByASecondHash) {
  const auto [first, second] = testing::colliding_names();
  // The second name is passed first on purpose: it must still be the one that gives way. Its
  // second form keeps two base characters and takes five hash characters, QU~ plus five, which
  // again fills the eight places.
  const auto names = map_names({second, first, "other.txt"});
  EXPECT_EQ(names.at(first), dos_text(alias_form(first, 1)));
  EXPECT_EQ(names.at(second), dos_text(alias_form(second, 2)));
  EXPECT_TRUE(std::regex_match(names.at(second), std::regex("QU~[0-9A-Z]{5}\\.TXT")));
  // The order in which the host lists them does not matter.
  EXPECT_EQ(map_names({first, second}), map_names({second, first}));
}

// A host file may be called exactly what another file's alias would be. That text is a valid short
// name and has priority although it is listed last, so the long name moves on to its second form.
TEST(DosNames, AShortNameKeepsItsNameAgainstAnAliasThatEqualsIt) {
  const std::string host = "Quarterly Report.txt";
  const std::string alias = dos_text(alias_form(host, 1));
  const auto names = map_names({host, alias});
  EXPECT_EQ(names.at(alias), alias);
  EXPECT_EQ(names.at(host), dos_text(alias_form(host, 2)));
}

TEST(DosNames, EveryNameOfABigDirectoryIsUnique) {
  std::vector<std::string> hosts;
  // These names all begin with FILE and end in TXT, so their first forms differ only in three
  // characters out of 36. That allows 36 * 36 * 36 = 46656 aliases for 60000 names, so at least
  // 13344 of them must get another form.
  for (int i = 0; i < 60000; ++i) hosts.push_back("file number " + std::to_string(i) + ".txt");
  // Valid short names mixed in, which the aliases must not take.
  for (int i = 0; i < 2000; ++i) hosts.push_back("F" + std::to_string(i) + ".TXT");
  const auto names = map_names(hosts);
  std::set<std::string> distinct;
  for (const auto& [host, shown] : names) distinct.insert(shown);
  // The host names are all different, so a smaller set means that two files show the same DOS
  // name.
  EXPECT_EQ(distinct.size(), hosts.size());
}

TEST(DosNames, NamesGivenToDosCallsAreParsedAsDosDoes) {
  struct Case {
    const char* text;
    bool wildcards;
    const char* fcb;  // nullptr: refused
  };
  const Case cases[] = {
      {"readme.txt", false, "README  TXT"},
      {"MAKEFILE", false, "MAKEFILE   "},
      {"DOS.", false, "DOS        "},
      {"*.*", true, "???????????"},
      {"*.", true, "????????   "},
      {"*", true, "????????   "},
      {"A?.T*", true, "A?      T??"},
      {"AB*CD.TXT", true, "AB??????TXT"},
      {".", false, ".          "},
      {"..", false, "..         "},
      {"*.*", false, nullptr},
      {"TOOLONGNAME.TXT", false, nullptr},
      {"A.TOOL", false, nullptr},
      {".TXT", false, nullptr},
      {"", false, nullptr},
      {"A B.TXT", false, nullptr},
      {"A+B", false, nullptr},
      {"A.B.C", false, nullptr},
      {"caf\xc3\xa9", false, nullptr},
  };
  for (const Case& c : cases) {
    FcbName name;
    const bool parsed = parse_dos_name(c.text, name, c.wildcards);
    EXPECT_EQ(parsed, c.fcb != nullptr) << c.text;
    // A refused name has no expected fields, and a null fcb must not reach the comparison.
    if (parsed && c.fcb != nullptr) {
      EXPECT_EQ(std::string(name.begin(), name.end()), c.fcb) << c.text;
    }
  }
}

TEST(DosNames, WildcardsMatchTheFcbFields) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  };
  const Case cases[] = {
      {"*.*", "README.TXT", true}, {"*.*", "MAKEFILE", true},    {"*.", "MAKEFILE", true},
      {"*.", "README.TXT", false}, {"*", "README.TXT", false},   {"*.TXT", "A.TXT", true},
      {"*.TXT", "A.TX", false},    {"A?.TXT", "A.TXT", true},    {"A?.TXT", "AB.TXT", true},
      {"A?.TXT", "ABC.TXT", false}, {"READ*.*", "READ.ME", true}, {"R*E.TXT", "README.TXT", true},
      {"?.*", "AB.C", false},      {"*.T?T", "X.TXT", true},     {"*.*", ".", true},
      {"*.*", "..", true},         {"*.TXT", ".", false},
  };
  for (const Case& c : cases) {
    FcbName pattern;
    FcbName name;
    // Only the pattern may hold wildcards. Both parses are asserted, since a comparison with a
    // name that failed to parse would mean nothing.
    ASSERT_TRUE(parse_dos_name(c.pattern, pattern, true)) << c.pattern;
    ASSERT_TRUE(parse_dos_name(c.name, name, false)) << c.name;
    EXPECT_EQ(fcb_matches(pattern, name), c.matches) << c.pattern << " against " << c.name;
  }
}

// The same rules through the DOS services over a real directory.
class DosNameDirectoryTest : public testing::DosTest {};

TEST_F(DosNameDirectoryTest, AnAliasStaysWhileOtherFilesComeAndGo) {
  make_file("Quarterly Report.txt", "q");
  const std::vector<std::string> first = find_all("*.*");
  ASSERT_EQ(first.size(), 1u);
  const std::string alias = first.front();
  // These all share the base QUAR and the extension TXT with the first file, so they compete for
  // the same kind of alias. Half of them are removed again below, to show that neither arrivals
  // nor departures change it.
  for (int i = 0; i < 40; ++i) make_file("Quarterly Report (" + std::to_string(i) + ").txt");
  make_file("QUARTER.TXT");
  make_file("quarterly report.txt");
  for (int i = 0; i < 40; i += 2) testing::fs::remove(host("Quarterly Report (" + std::to_string(i) + ").txt"));
  const std::vector<std::string> later = find_all("*.*");
  EXPECT_NE(std::find(later.begin(), later.end(), alias), later.end());
  // The alias must also still lead to the same file, not merely appear in the listing.
  EXPECT_EQ(read_through_dos(alias), "q");
  // In another directory the same host name shows the same alias.
  make_file("sub/Quarterly Report.txt", "s");
  EXPECT_EQ(find_all("SUB\\QUAR*.TXT"), std::vector<std::string>{alias});
}

TEST_F(DosNameDirectoryTest, NamesCreatedThroughDosAreLowerCaseAndShowAsThemselves) {
  struct Case {
    const char* dos_name;
    const char* host_name;
  };
  // "DOS." loses its dot on the host. QUAR~K3F.TXT looks like an alias, but no long name stands
  // behind it, so it is created like any other short name.
  const Case cases[] = {{"REPORT.TXT", "report.txt"}, {"makefile", "makefile"}, {"A~B.C", "a~b.c"},
                        {"{X}.$$$", "{x}.$$$"},       {"DOS.", "dos"},          {"QUAR~K3F.TXT", "quar~k3f.txt"}};
  for (const Case& c : cases) {
    // The host name serves as the content, so the check below shows both that the file exists
    // under that name and that this round wrote it.
    write_through_dos(c.dos_name, c.host_name);
    EXPECT_EQ(read_host(host(c.host_name)), c.host_name) << c.dos_name;
    FcbName expected;
    ASSERT_TRUE(parse_dos_name(c.dos_name, expected, false));
    EXPECT_EQ(std::string(find_one(c.dos_name).name), dos_text(expected));
  }
  // One file for each case: no second file was left under another spelling.
  EXPECT_EQ(find_all("*.*").size(), std::size(cases));
}

TEST_F(DosNameDirectoryTest, CopiesAndMovesKeepTheSourcesLongHostName) {
  make_file("Quarterly Report.txt", "long");
  make_file("report.txt", "short");
  ASSERT_TRUE(dos.make_directory("OUT"));
  const std::string alias = dos_text(alias_form("Quarterly Report.txt", 1));
  struct Case {
    std::string source;
    std::string target;
    const char* host;  // what the target is called on the host
  };
  // The long host name is kept only when the target repeats the source's whole DOS name. A new
  // base or a new extension gives the target's own name in lower case, so the last case, an alias
  // with BAK in place of TXT, does not become "Quarterly Report.bak".
  const Case cases[] = {
      {alias, "OUT\\" + alias, "Quarterly Report.txt"},
      {"REPORT.TXT", "OUT\\REPORT.BAK", "report.bak"},
      {"REPORT.TXT", "OUT\\REPORT.TXT", "report.txt"},
      {alias, "OUT\\Q.TXT", "q.txt"},
      {alias, "OUT\\" + alias.substr(0, alias.size() - 3) + "BAK", nullptr},
  };
  for (const Case& c : cases) {
    write_through_dos(c.target, "copy", c.source);
    // The last case has no fixed name because its hash is computed: an alias such as QUAR~K3F.TXT
    // would be expected as quar~k3f.bak. Lower-casing applies to that case alone, since the long
    // names keep their capitals.
    std::string expected = c.host != nullptr ? c.host : alias.substr(0, alias.size() - 3) + "bak";
    std::transform(expected.begin(), expected.end(), expected.begin(),
                   [&](char ch) { return c.host != nullptr ? ch : static_cast<char>(std::tolower(ch)); });
    EXPECT_TRUE(testing::fs::exists(host("out/" + expected))) << c.target << " should create " << expected;
  }
  // A move by rename keeps the long name too.
  ASSERT_TRUE(dos.make_directory("MOVED"));
  // Unlike the copies, rename is given no separate source for the name; the long name comes from
  // the file being renamed.
  ASSERT_TRUE(dos.rename(alias, "MOVED\\" + alias));
  EXPECT_TRUE(testing::fs::exists(host("moved/Quarterly Report.txt")));
  EXPECT_FALSE(testing::fs::exists(host("Quarterly Report.txt")));
}

TEST_F(DosNameDirectoryTest, AnAmbiguousOrUnknownNameReachesNoFile) {
  make_file("readme.txt", "lower");
  make_file("README.TXT", "upper");
  EXPECT_EQ(read_through_dos("readme.txt"), "upper");  // the capitals keep the name
  // One character short of README.TXT: a near match must not open it.
  EXPECT_LT(dos.open("README.TX", open_read), 0);
  EXPECT_EQ(error(), dos_file_not_found);
  // A device name is no file to delete, and the call reports it as not found.
  EXPECT_FALSE(dos.remove_file("CON"));
  EXPECT_EQ(error(), dos_file_not_found);
  EXPECT_EQ(read_host(host("readme.txt")), "lower");
}

}  // namespace
}  // namespace corvina::platform
