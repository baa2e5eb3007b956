#pragma once
// The copy engine's machine: drives C and D (real temporary folders under FaultFs),
// the work block, the program's critical-error handler, the template's layout, and
// helpers for host files, their times and modes.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "fileops/copy_engine.h"
#include "platform/dos/dos_names.h"
#include "tests/listing/listing_fixture.h"
#include "tests/support/file_text.h"
#include "tests/support/local_time.h"
#include "tests/support/xattr_probe.h"

namespace corvina::test {

namespace fs = std::filesystem;

class FileOpsFixture : public ListingFixture {
 protected:
  explicit FileOpsFixture(SimOptions options = drives_options("CD")) : ListingFixture(std::move(options)) {}

  LayoutPos pos = template_pos();
  LayoutColors colors = template_colors();

  fs::path on_c(const std::string& relative) const { return sim.drive_dir('C') / relative; }
  fs::path on_d(const std::string& relative) const { return sim.drive_dir('D') / relative; }
  static fs::path put(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  static std::time_t mtime(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mtime;
  }
  static unsigned mode(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
  }
  // A file's modification time, in local time.
  static void stamp(const fs::path& path, int year, int month, int day, int hour, int minute) {
    set_local_time(path, year, month, day, hour, minute);
  }

  bool drive_keeps_xattrs() const { return keeps_user_xattrs(sim.drive_dir('C')); }

  // The DOS name a long host name shows as.
  static std::string alias_of(const std::string& host_name) {
    return platform::dos_text(platform::alias_form(host_name, 1));
  }

  // The result code of one copy or move; the whole result stays in `last`.
  int copy(const char* source, const char* target) {
    last = copy_file(colors, pos, source, target);
    return last.code;
  }
  int move(const char* source, const char* target, bool& source_gone) {
    last = move_file_to(colors, pos, source, target);
    source_gone = last.source_gone;
    return last.code;
  }
  CopyResult last;
  std::string path_line() const { return sim.text(pos.path_row, pos.list_left, 46); }
};

}  // namespace corvina::test
