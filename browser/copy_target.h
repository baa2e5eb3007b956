#pragma once
// The target of copy and move, as typed: a directory ([drive:][\path]) and,
// optionally, a new extension for every file ([drive:][\path]\.ext).
#include <string>
#include <string_view>

namespace corvina {

// The typed text as the runtime's path splitter parts it: drive ("A:"), directory
// (up to its last backslash), name and extension (from the name's last full stop,
// the dot included). "." and ".." are names of directories, without extension.
struct SplitPath {
  std::string drive;
  std::string dir;
  std::string name;
  std::string ext;
};
SplitPath split_typed_path(std::string_view text);

struct CopyTarget {
  std::string prefix;     // drive and directory; ends in a backslash unless the directory is empty
  std::string extension;  // a new extension with its dot, or empty
  char drive = 0;         // the target drive's letter: as typed, else the current drive's
  std::string directory;  // the directory as the comparisons with the current one see it
};

// The target worked out from the typed text, with drive_str ("C:") and cur_dir
// ("WORK", empty for the root) of the directory shown. The target is always a
// directory: a final name, dotted or not, is the last directory of the path.
CopyTarget make_copy_target(std::string_view typed, const char* drive_str, const std::string& cur_dir);

// Whether the target is the directory shown, by its text: the drive letter and the
// directory equal to a backslash, cur_dir and a backslash (a lone backslash for the
// root). A target that reaches it another way is caught file by file by the engine.
bool is_current_directory(const CopyTarget& target, const char* drive_str, const std::string& cur_dir);

// A file's name under a new extension: the name cut at its first full stop among its
// first nine characters (at the ninth character when there is none), the extension
// appended.
std::string with_extension(const std::string& file_name, const std::string& extension);

}  // namespace corvina
