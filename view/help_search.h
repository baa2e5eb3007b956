#pragma once
// The search for the help file on the drives.
#include <string>

namespace corvina {

// Searches the drives from C: up for the help file, with the dialogs of the
// search. True with `file_path` set to the file found; false when the help ends.
bool search_drives_for_help(std::string& file_path);

}  // namespace corvina
