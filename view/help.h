#pragma once
// Context help from the help file.
#include <array>
#include <string>
#include <string_view>

namespace corvina {

extern const std::array<std::string_view, 10> help_topics;
extern std::string help_path;  // full DOS path of the help file last opened

enum class help_search { found, not_found, broken_off, critical_error };

// `path` is a DOS directory ending with a backslash; on found it is left as the
// directory that holds the help file.
help_search find_help_file(std::string& path);
void show_help();

}  // namespace corvina
