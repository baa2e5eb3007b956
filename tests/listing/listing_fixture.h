#pragma once
// The listing tests' machine: the work block allocated, the program's critical-error
// handler installed, and helpers that build rows, set
// host file times and read rows back as text.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "errors/critical.h"
#include "listing/entry_line.h"
#include "listing/row_builders.h"
#include "tests/support/local_time.h"
#include "tests/support/program_fixture.h"
#include "ui/layout.h"

namespace corvina::test {

using platform::sim::SimOptions;

inline SimOptions drives_options(std::string drives, std::string start_dir = {}) {
  SimOptions options;
  options.drives = std::move(drives);
  options.start_dir = std::move(start_dir);
  return options;
}

constexpr std::uint16_t dos_date(int year, int month, int day) {
  return static_cast<std::uint16_t>((year - 1980) << 9 | month << 5 | day);
}
constexpr std::uint16_t dos_time(int hour, int minute) {
  return static_cast<std::uint16_t>(hour << 11 | minute << 5);
}

// The template's geometry and colours.
inline LayoutPos template_pos() {
  LayoutPos pos;
  pos.bar_row = 8;
  pos.list_left = 2;
  pos.list_right = 47;
  pos.list_top = 8;
  pos.list_bottom = 23;
  pos.path_row = 7;
  pos.status_row = 8;
  pos.status_col = 54;
  pos.keys_row = 15;
  pos.keys_col = 56;
  return pos;
}
inline LayoutColors template_colors() {
  LayoutColors colors;
  colors.list_color = 0x70;
  colors.status_color = 0x1E;
  colors.panel_color = 0x30;
  colors.path_color = 0x70;
  colors.bar_color = 0x0F;
  colors.popup_frame_color = 0x4F;
  colors.popup_text_color = 0x4F;
  colors.help_frame_color = 0x2F;
  colors.help_text_color = 0x2F;
  colors.keys_color = 0x1E;
  return colors;
}

class ListingFixture : public ProgramFixture {
 protected:
  explicit ListingFixture(SimOptions options = {}) : ProgramFixture(std::move(options)) {
    allocate_listing_buffer();
    program().entry_capacity = rows_for_block(program().listing_buffer_size);
    install_critical_handler();
  }
  ~ListingFixture() override { restore_critical_handler(); }

  static constexpr int frame = 0x4F;
  static constexpr int text = 0x4F;

  // Sets a host file's modification time, given in local time.
  static void set_local_time(const std::filesystem::path& path, int year, int month, int day,
                             int hour, int minute) {
    const timespec when{local_time(year, month, day, hour, minute), 0};
    const timespec times[2] = {when, when};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
  }

  std::filesystem::path make_dir(const std::string& relative) {
    const auto path = sim.drive_dir('C') / relative;
    std::filesystem::create_directories(path);
    return path;
  }

  // Reads a directory as the browser does before every read.
  int read(const char* search_path = "C:\\*.*") {
    view = {};
    std::snprintf(view.search_path, sizeof view.search_path, "%s", search_path);
    totals.marked_count = 0;
    totals.listing_bytes = 0;
    totals.marked_bytes = 0;
    return read_directory(view, totals, frame, text);
  }

  // Rows built by hand, appended to the listing.
  void add_drive(char letter) {
    put_drive_row(view.row_count++, letter);
    ++view.first_sortable;
  }
  void add_parent() {
    put_parent_row(view.row_count++);
    ++view.first_sortable;
  }
  void add_file(const char* name, std::uint64_t size, std::uint16_t date = dos_date(1991, 3, 7),
                std::uint16_t time = dos_time(14, 5), std::uint8_t attrib = 0x20) {
    put_entry_row(view.row_count++, name, false, size, date, time, attrib);
  }
  void add_dir(const char* name, std::uint16_t date = dos_date(1991, 3, 7),
               std::uint16_t time = dos_time(14, 5)) {
    put_entry_row(view.row_count++, name, true, 0, date, time, 0x10);
  }

  // A row's first `width` columns as text.
  static std::string row_text(int index, std::size_t width = 56) {
    return std::string(listing_row(index).data(), width);
  }
  // The name column of a row, blanks kept.
  static std::string name_of(int index) { return std::string(listing_row(index).data() + 2, 12); }
  // The rows' names in listing order, in DOS form without a trailing dot; drive rows
  // give their letter and the parent row "..".
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (int i = 0; i < view.row_count; ++i) {
      const EntryLine& row = listing_row(i);
      if (row_is_drive(row)) {
        out.emplace_back(1, row[2]);
      } else if (row_is_parent(row)) {
        out.emplace_back("..");
      } else {
        char name[13] = {};
        std::memcpy(name, row.data() + 2, 12);
        unpad_name(name);
        std::string dos(name);
        if (dos.ends_with('.')) dos.pop_back();
        out.push_back(dos);
      }
    }
    return out;
  }

  DirView view;
  MarkTotals totals;
};

}  // namespace corvina::test
