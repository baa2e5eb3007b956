#pragma once
// Context help from the help file.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "common/program_values.h"

namespace corvina {

extern const std::array<std::string_view, 10> help_topics;
inline constexpr std::size_t help_path_size = 100;  // with its terminating zero

// Where the help file lies, kept from one F1 to the next.
struct HelpFilePlaces {
  std::string path;  // full DOS path of the help file last opened
  // The host path of the help file that ships with the program (empty: none). F1
  // reads it when the start directory holds no copy, wherever the drives lie; the
  // drive search is left for a help file that has gone missing.
  std::string shipped_file;
};
inline std::string& help_path() { return program_part<HelpFilePlaces>().path; }
inline std::string& shipped_help_file() { return program_part<HelpFilePlaces>().shipped_file; }

enum class HelpSearch { found, not_found, broken_off, critical_error };

// `path` is a DOS directory ending with a backslash; on found it is left as the
// directory that holds the help file.
HelpSearch find_help_file(std::string& path);
void show_help();

}  // namespace corvina
