#pragma once
// The folders of files the benchmarks work on: made once per benchmark program in a
// temporary folder, removed with it at the end.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/sim/temp_folder.h"

namespace corvina::bench_support {

// A fresh folder under TMPDIR (or /tmp), removed with everything in it.
class BenchFolder {
 public:
  const std::string& path() const { return path_; }

 private:
  platform::sim::TempFolder folder_{"corvina-bench"};
  std::string path_ = folder_.path().string();
};

// The host name of file `i`: every other one a plain DOS name (f0000012.txt shows
// as F0000012.TXT), the others long names that get aliases, as in a real folder.
inline std::string bench_file_name(int i) {
  char name[64];
  if (i % 2 == 0) {
    std::snprintf(name, sizeof name, "f%07d.txt", i);
  } else {
    std::snprintf(name, sizeof name, "Quarterly Report %d (final).txt", i);
  }
  return name;
}

// Makes files 0 to count - 1 in `dir` (made when missing), leaving those that exist
// alone: sizes up to a few kilobytes (without data blocks) and dates an hour apart
// from 2000 on, so that every sort order has work to do.
inline void make_files(const std::string& dir, int count) {
  std::filesystem::create_directories(dir);
  for (int i = 0; i < count; ++i) {
    const std::string path = dir + "/" + bench_file_name(i);
    const int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      throw std::system_error(errno, std::generic_category(), "create " + path);
    }
    [[maybe_unused]] const int sized = ::ftruncate(fd, (i * 7919) % 4099);
    const std::time_t when = 946'684'800 + static_cast<std::time_t>(i) * 3'601;
    const timespec times[2] = {{when, 0}, {when, 0}};
    ::futimens(fd, times);
    ::close(fd);
  }
}

}  // namespace corvina::bench_support
