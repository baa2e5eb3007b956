// Every key of the browser's command table is named, with its alternatives, in each
// place a user looks the keys up: the README, the manual page, --help and the index
// of the help file; and none of them says that a part of the program is not built.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "browser/browser_state.h"
#include "platform/bios/key_decoder.h"
#include "platform/bios/key_table.h"
#include "program/program_options.h"
#include "tests/support/file_text.h"

namespace corvina::test {
namespace {

std::string source_file(const std::string& relative) {
  return read_file(std::string(CORVINA_SOURCE_DIR) + "/" + relative);
}

// The part of `text` from `begin` up to `end` (to the end of the text when `end`
// is empty or not found); empty when `begin` is not there.
std::string part(const std::string& text, std::string_view begin, std::string_view end) {
  const std::size_t from = text.find(begin);
  if (from == std::string::npos) return {};
  const std::size_t to = end.empty() ? std::string::npos : text.find(end, from + begin.size());
  return text.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

// The text with the short forms the documents use spelled out: ^G is Ctrl+G, and
// F5-F10 names every key from F5 to F10.
std::string spelled_out(std::string text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '^' && i + 1 < text.size() && std::isalnum(static_cast<unsigned char>(text[i + 1])))
      out += "Ctrl+";
    else
      out += text[i];
  }
  const std::regex range(R"(\bF([0-9]+)-F([0-9]+)\b)");
  std::string expanded;
  auto at = out.cbegin();
  for (std::sregex_iterator m(out.begin(), out.end(), range), none; m != none; ++m) {
    expanded.append(at, (*m)[0].first);
    for (int k = std::stoi((*m)[1]); k <= std::stoi((*m)[2]); ++k) expanded += "F" + std::to_string(k) + " ";
    at = (*m)[0].second;
  }
  expanded.append(at, out.cend());
  return expanded;
}

// Whether `text` names `key` as a key of its own: Esc is not named by Ctrl+Esc, nor
// F1 by F10.
bool names_key(const std::string& text, std::string_view key) {
  const auto joins = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '+'; };
  for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
    const bool starts = at == 0 || !joins(text[at - 1]);
    const std::size_t after = at + key.size();
    if (starts && (after == text.size() || !joins(text[after]))) return true;
  }
  return false;
}

// A key of the command table as the documents call it, with the alternatives that
// give it. The release number's entry is Alt+R, whose command asks for Ctrl held as
// well: the documents call it Ctrl+Alt+R.
struct DocumentedKey {
  std::string name;
  std::vector<std::string> alternatives;
};

std::vector<DocumentedKey> command_table_keys() {
  std::vector<DocumentedKey> keys;
  for (const CommandEntry& entry : command_table) {
    DocumentedKey key{platform::key_name(entry.code), {}};
    if (key.name == "Alt+R") key.name = "Ctrl+Alt+R";
    for (const platform::KeyAlternative& a : platform::key_alternatives()) {
      if (a.stands_for == key.name) key.alternatives.emplace_back(a.press);
    }
    bool known = false;
    for (const DocumentedKey& k : keys) known = known || k.name == key.name;
    if (!known) keys.push_back(key);
  }
  return keys;
}

struct Document {
  std::string name;
  std::string whole;  // for what it must not say
  std::string keys;   // the part that lists the browser's keys
  std::string alternatives;  // the part that names the alternatives
};

std::vector<Document> documents() {
  const std::string readme = source_file("README.md");
  const std::string manual = source_file("data/corvina.1.in");
  const std::string usage = usage_text({"/usr/share/corvina/corvina.hlp"});
  const std::string help = source_file("data/corvina.hlp");
  const std::string browser_table = part(readme, "## Keys of the browser", "\nElsewhere:");
  const std::string manual_keys = part(manual, ".SH KEYS OF THE BROWSER", ".SS Elsewhere");
  return {
      {"README.md", readme, browser_table, browser_table},
      {"data/corvina.1.in", manual, manual_keys, manual_keys},
      {"--help", usage, part(usage, "Keys of the browser:", ""), part(usage, "Keys of the browser:", "")},
      {"the help file's index", help, part(help, "", "<PAGE>"), help},
  };
}

TEST(CommandKeysDocumented, TheTableHasTheKeysTheDocumentsAreCheckedFor) {
  const std::vector<DocumentedKey> keys = command_table_keys();
  std::vector<std::string> names;
  for (const DocumentedKey& k : keys) names.push_back(k.name);
  // A few that must be there, whatever else joins them.
  for (const char* name : {"Esc", "Ctrl+G", "Ctrl+M", "Ctrl+Alt+R", "Alt+D", "F10", "Ctrl+PgDn", "Up"})
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
  for (const DocumentedKey& k : keys) {
    if (k.name == "Ctrl+M") {
      EXPECT_EQ(k.alternatives, (std::vector<std::string>{"Shift+F11", "Alt+Shift+M"}));
    } else if (k.name == "Ctrl+Alt+R") {
      EXPECT_EQ(k.alternatives, (std::vector<std::string>{"Alt+Shift+R"}));
    }
  }
}

TEST(CommandKeysDocumented, EveryDocumentNamesEveryKeyOfTheCommandTableWithItsAlternatives) {
  const std::vector<DocumentedKey> keys = command_table_keys();
  for (const Document& doc : documents()) {
    SCOPED_TRACE(doc.name);
    const std::string listed = spelled_out(doc.keys);
    const std::string alternatives = spelled_out(doc.alternatives);
    ASSERT_FALSE(listed.empty()) << "the list of keys was not found";
    for (const DocumentedKey& key : keys) {
      EXPECT_TRUE(names_key(listed, key.name)) << key.name << " is missing from:\n" << doc.keys;
      for (const std::string& alternative : key.alternatives)
        EXPECT_TRUE(names_key(alternatives, alternative)) << alternative << " (for " << key.name << ") is missing";
    }
  }
}

TEST(CommandKeysDocumented, NoDocumentSaysThatSomethingIsNotBuilt) {
  for (const Document& doc : documents()) {
    SCOPED_TRACE(doc.name);
    std::string lower = doc.whole;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* claim : {"not built", "not in this version", "nothing in this version", "do nothing in this",
                              "not yet", "not implemented", "to be done"})
      EXPECT_EQ(lower.find(claim), std::string::npos) << claim;
  }
}

// The checks themselves: a key inside another key's name does not count, and the
// short forms are read as the long ones.
TEST(CommandKeysDocumented, KeysAreReadAsTheDocumentsWriteThem) {
  EXPECT_FALSE(names_key("Ctrl+Esc stops", "Esc"));
  EXPECT_FALSE(names_key("F10 unsorted", "F1"));
  EXPECT_FALSE(names_key("Ctrl+Alt+R", "Alt+R"));
  EXPECT_TRUE(names_key("| Esc | quit", "Esc"));
  EXPECT_TRUE(names_key(spelled_out(" ^G moving"), "Ctrl+G"));
  EXPECT_TRUE(names_key(spelled_out("S F5-F10 sort"), "F7"));
  EXPECT_FALSE(names_key(spelled_out("S F5-F9 sort"), "F10"));
  EXPECT_TRUE(names_key(spelled_out("^PgUp is"), "Ctrl+PgUp"));
}

}  // namespace
}  // namespace corvina::test
