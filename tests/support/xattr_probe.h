#pragma once
// Whether a host directory's file system keeps user extended attributes, where the
// layer keeps H, S and A (ramfs keeps none, nor tmpfs before Linux 6.6).
#include <sys/xattr.h>

#include <filesystem>
#include <fstream>

namespace corvina::test {

inline bool keeps_user_xattrs(const std::filesystem::path& dir) {
  const std::filesystem::path probe = dir / ".xattr-probe";
  { std::ofstream create(probe); }
  const bool kept = ::setxattr(probe.c_str(), "user.DOSATTRIB", "0x20", 4, 0) == 0;
  std::filesystem::remove(probe);
  return kept;
}

}  // namespace corvina::test
