#pragma once
// Context help from the help file.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace corvina {

extern const std::array<std::string_view, 10> help_topics;
extern std::string help_path;  // full DOS path of the help file last opened
inline constexpr std::size_t help_path_size = 100;  // with its terminating zero

// The host path of the help file that ships with the program (empty: none). F1 reads
// it when the start directory holds no copy, wherever the drives lie; the drive
// search is left for a help file that has gone missing.
extern std::string shipped_help_file;

enum class HelpSearch { found, not_found, broken_off, critical_error };

// `path` is a DOS directory ending with a backslash; on found it is left as the
// directory that holds the help file.
HelpSearch find_help_file(std::string& path);
void show_help();

}  // namespace corvina
