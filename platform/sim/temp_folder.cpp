/*
 * Makes uniquely named temporary folders and deletes them with their contents, even where a test
 * has taken permissions away.
 */
#include "platform/sim/temp_folder.h"

#include <stdlib.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace corvina::platform::sim {

namespace fs = std::filesystem;

fs::path temp_base() {
  const char* tmp = std::getenv("TMPDIR");
  return (tmp != nullptr && *tmp != '\0') ? tmp : "/tmp";
}

void remove_tree(const fs::path& root) {
  if (root.empty()) return;
  std::error_code ec;
  fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ec);
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::end(it); it.increment(ec)) {
    // is_directory follows symbolic links, so the second test keeps the permissions of a link's
    // target untouched. A folder gets its permissions back before the increment opens it.
    if (it->is_directory(ec) && !it->is_symlink(ec)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
  }
  fs::remove_all(root, ec);
}

TempFolder::TempFolder(const std::string& prefix) {
  std::string pattern = (temp_base() / (prefix + "-XXXXXX")).string();
  // mkdtemp writes the chosen name over the X's in pattern.
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
  }
  std::error_code ec;
  path_ = fs::canonical(pattern, ec);
  if (ec) path_ = pattern;
}

}  // namespace corvina::platform::sim
