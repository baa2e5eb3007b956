#pragma once
// A fresh folder of its own under TMPDIR (/tmp when TMPDIR is unset or empty),
// removed with everything in it at the end: the one place the tests, the
// benchmarks and the simulated machine make their temporary folders.
#include <filesystem>
#include <string>

namespace corvina::platform::sim {

// The folder temporary files go to: TMPDIR, or /tmp.
std::filesystem::path temp_base();

// Removes `root` with everything below it, giving back the write and search
// permissions a test may have taken from a folder first; errors are ignored.
void remove_tree(const std::filesystem::path& root);

class TempFolder {
 public:
  // Makes <TMPDIR>/<prefix>-XXXXXX; throws std::system_error when it cannot.
  explicit TempFolder(const std::string& prefix = "corvina");
  ~TempFolder() { remove_tree(path_); }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // The folder's canonical path (no symbolic links in it).
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace corvina::platform::sim
