#pragma once
// Host path text: the small pieces the DOS services build host paths with.
#include <string>
#include <string_view>
#include <vector>

namespace corvina::platform {

// `dir` and `name` joined by one slash ("/" + name below the root).
std::string child_path(std::string_view dir, std::string_view name);
// The directory that holds `path` ("/" for an entry of the root).
std::string parent_path(const std::string& path);
// Folds ".", ".." and repeated slashes out of an absolute host path.
std::string lexically_normal(std::string_view path);
std::string without_trailing_slashes(std::string path);
// The rest of `path` below `root` ("" for the root itself), or false when `path` is
// not at or below it.
bool path_below(const std::string& path, const std::string& root, std::string_view& rest);
// DOS directory names joined by backslashes.
std::string join_dos(const std::vector<std::string>& dirs);

}  // namespace corvina::platform
