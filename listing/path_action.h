#pragma once
// The path line while a file command works on one file, and the DOS name of a row.
#include <string>
#include <string_view>

#include "listing/entry_line.h"
#include "ui/layout.h"

namespace corvina {

// Clears the path line and writes `verb`, the file's name right-aligned in twelve
// columns, `gap` blanks and "Esc to abort" ("Deleting:     REPORT.TXT   Esc to
// abort"), then parks the cursor.
void show_path_action(const LayoutColors& colors, const LayoutPos& pos, std::string_view verb,
                      std::string_view name, int gap);

// The name of a file or directory row in DOS form: its name column made plain by
// unpad_name ("DOS." for a name without extension, which DOS takes as "DOS").
std::string row_file_name(const EntryLine& row);

}  // namespace corvina
