#pragma once
// The in-place editors run in the browser on the simulated machine, over files in
// drive C's directory: keys to reach a row and to type, and what the host holds
// afterwards.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include "platform/dos/dos_types.h"
#include "platform/host_api/host_parts.h"
#include "platform/bios/key_table.h"
#include "tests/browser/browser_fixture.h"

namespace corvina::test {

namespace key {
inline constexpr std::uint16_t ctrl_r = platform::key_code("Ctrl+R");
inline constexpr std::uint16_t ctrl_t = platform::key_code("Ctrl+T");
inline constexpr std::uint16_t ctrl_a = platform::key_code("Ctrl+A");
}  // namespace key

// The disk error dialog's lines.
inline constexpr const char* retry_abort_continue = "(R)etry  (A)bort  (C)ontinue";

class EditorFixture : public BrowserFixture {
 protected:
  // In the root of C the listing starts with the drive rows A and C.
  static constexpr int drive_rows = 2;
  static constexpr int first_entry_line = list_top + drive_rows;

  // Sorts by name and puts the bar on the n-th entry (0 for the first after the
  // drive rows).
  void bar_on_entry(int n) {
    type({key::f9});
    for (int i = 0; i < drive_rows + n; ++i) type({key::down});
  }
  // Marks the entries given by their places, then puts the bar on entry `bar`.
  void mark_entries(std::initializer_list<int> entries, int bar) {
    type({key::f9});
    for (const int n : entries) {
      type({key::ctrl_pgup});
      for (int i = 0; i < drive_rows + n; ++i) type({key::down});
      type({key::ctrl_m});
    }
    type({key::ctrl_pgup});
    for (int i = 0; i < drive_rows + bar; ++i) type({key::down});
  }
  void text(std::string_view typed) { sim.keys.push_text(typed); }
  void ctrl_esc() { type({key::esc}, platform::shift_ctrl); }

  std::filesystem::path host(const std::string& name) const { return sim.drive_dir('C') / name; }
  // The host names in drive C's directory.
  std::set<std::string> host_names() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(sim.drive_dir('C'))) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }
  // A file's attributes as DOS reports them; 0xFF when DOS finds no such file.
  std::uint8_t attributes_of(const std::string& dos_name) {
    std::uint8_t attrs = 0;
    return sim.machine.dos.get_attributes("C:\\" + dos_name, attrs) ? attrs : 0xFF;
  }
  struct stat host_stat(const std::string& name) const {
    struct stat st {};
    EXPECT_EQ(::stat(host(name).c_str(), &st), 0) << name;
    return st;
  }

  // The window line that shows `name` in its name column, 0 when none does.
  int line_of(const std::string& name) const {
    for (int row = list_top; row <= list_bottom; ++row) {
      if (name_on(row) == name) return row;
    }
    return 0;
  }
  bool marked(const std::string& name) const {
    const int row = line_of(name);
    EXPECT_NE(row, 0) << name << " is not in the window\n" << sim.screen();
    return row != 0 && sim.ch(row, list_left) == 251;
  }
  bool screen_shows(const std::string& text) const { return sim.screen().find(text) != std::string::npos; }
};

}  // namespace corvina::test
