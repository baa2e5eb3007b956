/*
 * Turns the text typed as a copy or move target into a path prefix and an optional new extension,
 * and works out the names that files get under it. The text is first split into drive, directory,
 * name and extension; make_copy_target then folds the name into the directory. The directory is
 * also kept in a form that is_current_directory can compare as plain text. Nothing here asks DOS
 * whether a path exists.
 */
#include "browser/copy_target.h"

#include <cctype>

namespace corvina {

namespace {

// The root is its own case, as an empty cur_dir between two backslashes would give a doubled one.
std::string comparison_form(const std::string& cur_dir) { return cur_dir.empty() ? "\\" : "\\" + cur_dir + "\\"; }

// The cast keeps characters above 127 from reaching toupper as negative values, which is
// undefined.
char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

}  // namespace

SplitPath split_typed_path(std::string_view text) {
  SplitPath parts;
  if (text.size() >= 2 && text[1] == ':') {
    parts.drive = std::string(text.substr(0, 2));
    text.remove_prefix(2);
  }
  const std::size_t slash = text.rfind('\\');
  if (slash != std::string_view::npos) {
    parts.dir = std::string(text.substr(0, slash + 1));
    text.remove_prefix(slash + 1);
  }
  // Searched after the directory is cut off, so a full stop in a directory's name starts no
  // extension.
  const std::size_t dot = text.rfind('.');
  if (text == "." || text == ".." || dot == std::string_view::npos) {
    parts.name = std::string(text);
  } else {
    parts.name = std::string(text.substr(0, dot));
    parts.ext = std::string(text.substr(dot));
  }
  return parts;
}

CopyTarget make_copy_target(std::string_view typed, const char* drive_str, const std::string& cur_dir) {
  SplitPath parts = split_typed_path(typed);
  if (!parts.ext.empty()) {
    // The last full stop of the text, position 0 never looked at: after a backslash
    // or a colon it starts a new extension, else it belongs to the last directory.
    const std::size_t dot = typed.rfind('.');
    // WORK.OLD becomes a directory of that name, while \WORK\.BAK and C:.BAK keep .BAK as the
    // extension. The test for 0 also keeps dot - 1 inside the text.
    if (dot != 0 && dot != std::string_view::npos && typed[dot - 1] != '\\' && typed[dot - 1] != ':') {
      parts.name += parts.ext;
      parts.ext.clear();
    }
  }
  parts.dir += parts.name;

  CopyTarget target;
  target.extension = parts.ext;
  if (parts.dir.empty()) {
    target.prefix = parts.drive;
  } else {
    if (parts.dir.back() != '\\') parts.dir += '\\';
    target.prefix = parts.drive + parts.dir;
  }
  target.drive = upper(parts.drive.empty() ? drive_str[0] : parts.drive[0]);
  target.directory = parts.dir;
  // With .BAK typed alone the prefix stays empty, yet the target must compare equal to the
  // directory shown.
  if (parts.dir.empty() && target.drive == upper(drive_str[0])) target.directory = comparison_form(cur_dir);
  return target;
}

// Only drive letters are compared without regard to case; the directory must match exactly.
bool is_current_directory(const CopyTarget& target, const char* drive_str, const std::string& cur_dir) {
  return target.drive == upper(drive_str[0]) && target.directory == comparison_form(cur_dir);
}

std::string with_extension(const std::string& file_name, const std::string& extension) {
  // Nine characters hold an eight-letter name and its full stop: REPORT.TXT with .BAK gives
  // REPORT.BAK, LONGFILENAME.TXT gives LONGFILEN.BAK.
  const std::size_t dot = file_name.substr(0, 9).find('.');
  return file_name.substr(0, dot == std::string::npos ? 9 : dot) + extension;
}

}  // namespace corvina
