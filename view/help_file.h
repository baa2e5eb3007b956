#pragma once
// The help file format: reading it into the help text area with its page, letter
// and topic tables, and walking the lines of one page.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/runtime/runtime.h"

namespace corvina {

inline constexpr std::string_view help_file_name = "corvina.hlp";
inline constexpr std::size_t help_text_limit = 8400;  // the stored text stays below this
inline constexpr int help_piece_size = 50;            // pieces of at most 49 characters
inline constexpr int help_page_slots = 100;           // entries of the page table
// Pages that can be shown: the page table always keeps room for its closing -1.
inline constexpr int help_max_pages = help_page_slots - 1;
inline constexpr int help_page_lines = 11;  // lines a page shows in the box
inline constexpr int help_line_width = 45;  // characters a line shows

struct HelpTables {
  std::array<std::int16_t, help_page_slots> pages{};  // page starts; -1 after the last
  std::array<std::int16_t, 26> letters{};             // page of each letter a to z
  std::array<std::int16_t, 10> topics{};              // page of each of help_topics
  std::size_t stored = 0;                             // bytes in the help text
};

enum class HelpRead { ok, too_large };

// Reads the help file piece by piece into `text`, which has room for
// help_text_limit bytes, and fills the tables. A file without any page mark
// gives one page holding the whole text; reading stops after help_max_pages
// pages; a mark for a page that has no text points to page 0.
HelpRead read_help_text(platform::TextFile& file, char* text, HelpTables& tables);

// Number of pages that can be shown (the index of the first -1 in the table).
int help_page_count(const HelpTables& tables);

// The lines of page `page` as shown: at most help_page_lines lines, each cut to
// help_line_width characters, without their line feeds.
std::vector<std::string_view> help_page_text(const char* text, const HelpTables& tables,
                                             int page);

}  // namespace corvina
