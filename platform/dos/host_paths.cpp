/*
 * Builds, folds and compares paths purely as text: nothing here asks the file system, so links are
 * not followed and a path need not exist.
 */
#include "platform/dos/host_paths.h"

namespace corvina::platform {

std::string child_path(std::string_view dir, std::string_view name) {
  std::string path;
  path.reserve(dir.size() + 1 + name.size());
  path.append(dir);
  // An empty `dir` gets the slash too, so "" and "/" both give "/name".
  if (path.empty() || path.back() != '/') path += '/';
  path.append(name);
  return path;
}

std::string parent_path(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  // For "/a" the slash is at 0, and cutting there would leave an empty string.
  return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

std::string lexically_normal(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t i = 0;
  while (i < path.size()) {
    const std::size_t slash = path.find('/', i);
    const std::size_t end = slash == std::string_view::npos ? path.size() : slash;
    const std::string_view part = path.substr(i, end - i);
    if (part == "..") {
      // At the root ".." has nothing to drop, so "/../a" gives "/a".
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = end + 1;
  }
  std::string out;
  for (std::string_view part : parts) out.append("/").append(part);
  return out.empty() ? "/" : out;
}

std::string without_trailing_slashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

bool path_below(const std::string& path, const std::string& root, std::string_view& rest) {
  // "/" already ends in the slash that the test further down expects after the root, so "/a" would
  // fail there.
  if (root == "/") {
    if (path.empty() || path.front() != '/') return false;
    rest = std::string_view(path).substr(1);
    return true;
  }
  if (path.compare(0, root.size(), root) != 0) return false;
  if (path.size() == root.size()) {
    rest = {};
    return true;
  }
  // Keeps "/srv/dos2" from counting as below "/srv/dos".
  if (path[root.size()] != '/') return false;
  // `rest` points into `path` and must not outlive it.
  rest = std::string_view(path).substr(root.size() + 1);
  return true;
}

std::string join_dos(const std::vector<std::string>& dirs) {
  std::string out;
  for (const std::string& d : dirs) {
    if (!out.empty()) out += '\\';
    out += d;
  }
  return out;
}

}  // namespace corvina::platform
