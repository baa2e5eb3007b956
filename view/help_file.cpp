/*
 * Turns the help file into one stored text with tables of page starts, letters and topics, and
 * cuts a page back into lines. read_help_text fills the tables in a single pass, closing the page
 * table with -1; help_page_count looks for that -1, and help_page_text relies on both. The lines
 * returned are views into the caller's text, which must outlive them.
 */
#include "view/help_file.h"

#include <cstring>
#include <string>

#include "view/help.h"

namespace corvina {

namespace {

constexpr std::string_view page_mark = "<PAGE>";
constexpr std::string_view end_mark = "<END>";
constexpr std::size_t topic_name_max = 11;

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// A piece beginning ~c read on page 3 sets letters[2] to 3; a later mark for the same letter
// replaces it.
void mark_letter(std::string_view piece, int page, HelpTables& tables) {
  if (piece.size() > 1 && is_letter(piece[1]))
    tables.letters[static_cast<std::size_t>(lower(piece[1]) - 'a')] = static_cast<std::int16_t>(page);
}

// The name ends at the first character that is not a letter, and must then match a topic in full.
void mark_topic(std::string_view piece, int page, HelpTables& tables) {
  std::string name;
  for (std::size_t i = 1; i < piece.size() && name.size() < topic_name_max && is_letter(piece[i]); ++i)
    name += lower(piece[i]);
  for (std::size_t t = 0; t < help_topics.size(); ++t)
    if (name == help_topics[t]) tables.topics[t] = static_cast<std::int16_t>(page);
}

// A mark read after the last page mark names a page that is never shown.
void drop_marks_past(int page_count, HelpTables& tables) {
  for (auto& entry : tables.letters)
    if (entry >= page_count) entry = 0;
  for (auto& entry : tables.topics)
    if (entry >= page_count) entry = 0;
}

}  // namespace

HelpRead read_help_text(platform::TextFile& file, char* text, HelpTables& tables) {
  tables = HelpTables{};
  int page = 0;
  char buffer[help_piece_size];
  // Stopping at 99 pages keeps the index within the 100 entries, the last one being left for the
  // closing -1.
  while (page < help_max_pages && file.read_piece(buffer, help_piece_size)) {
    std::string_view piece(buffer, std::strlen(buffer));
    if (piece.find(end_mark) != std::string_view::npos) break;
    if (piece.starts_with('~')) {
      mark_letter(piece, page, tables);
      continue;
    }
    if (piece.starts_with('!')) {
      mark_topic(piece, page, tables);
      continue;
    }
    // One byte stays free for the terminating zero: with 8390 bytes stored, a piece of 9 fits and
    // one of 10 does not.
    if (piece.empty() || tables.stored + piece.size() >= help_text_limit) return HelpRead::too_large;
    std::memcpy(text + tables.stored, piece.data(), piece.size());
    tables.stored += piece.size();
    if (piece.find(page_mark) != std::string_view::npos) {
      ++page;
      // The mark itself is already stored, so the next page starts right behind it.
      tables.pages[static_cast<std::size_t>(page)] = static_cast<std::int16_t>(tables.stored);
    }
  }
  text[tables.stored] = '\0';
  // Without any page mark the whole text is one page.
  int closing = page == 0 ? 1 : page;
  // Text after the last page mark is not shown: with two marks, entry 2 held its start and now
  // becomes -1, leaving pages 0 and 1.
  tables.pages[static_cast<std::size_t>(closing)] = -1;
  drop_marks_past(closing, tables);
  return HelpRead::ok;
}

int help_page_count(const HelpTables& tables) {
  for (int p = 0; p < help_page_slots; ++p)
    if (tables.pages[static_cast<std::size_t>(p)] == -1) return p;
  return help_page_slots;
}

std::vector<std::string_view> help_page_text(const char* text, const HelpTables& tables,
                                             int page) {
  std::vector<std::string_view> lines;
  if (page < 0 || page >= help_page_count(tables)) return lines;
  std::string_view all(text, tables.stored);
  std::size_t pos = static_cast<std::size_t>(tables.pages[static_cast<std::size_t>(page)]);
  while (pos < all.size() && lines.size() < static_cast<std::size_t>(help_page_lines)) {
    std::size_t end = all.find('\n', pos);
    std::string_view line = all.substr(pos, end == std::string_view::npos ? all.npos : end - pos);
    // The stored page mark ends the page, and its line is not shown.
    if (line.find(page_mark) != std::string_view::npos) break;
    lines.push_back(line.substr(0, help_line_width));
    if (end == std::string_view::npos) break;
    pos = end + 1;
  }
  return lines;
}

}  // namespace corvina
