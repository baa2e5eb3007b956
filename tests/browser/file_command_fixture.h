#pragma once
// The browser with files to delete, copy and move: the keys of those commands, the
// listing read back by name, and the host files.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/bios/key_table.h"
#include "tests/browser/browser_fixture.h"
#include "tests/support/file_text.h"
#include "ui/field_editor.h"
#include "view/help.h"

namespace corvina::test {

namespace key {
inline constexpr std::uint16_t ctrl_c = platform::key_code("Ctrl+C");
inline constexpr std::uint16_t ctrl_d = platform::key_code("Ctrl+D");
inline constexpr std::uint16_t alt_d = platform::key_code("Alt+D");
inline constexpr std::uint16_t ctrl_f = platform::key_code("Ctrl+F");
inline constexpr std::uint16_t ctrl_o = platform::key_code("Ctrl+O");
}  // namespace key

class FileCommandFixture : public BrowserFixture {
 protected:
  explicit FileCommandFixture(platform::sim::SimOptions options = {}) : BrowserFixture(std::move(options)) {}

  std::filesystem::path on(char drive, const std::string& relative) const { return sim.drive_dir(drive) / relative; }
  std::filesystem::path on_c(const std::string& relative) const { return on('C', relative); }

  // Down from the window's top line to screen row `row` (the bar starts there).
  void to_row(int row) {
    for (int r = list_top; r < row; ++r) type({key::down});
  }
  // From the top line: Ctrl+M on each of the screen rows, in order.
  void mark_rows(std::initializer_list<int> rows) {
    int at = list_top;
    for (const int row : rows) {
      for (; at < row; ++at) type({key::down});
      type({key::ctrl_m});
      ++at;
    }
  }

  // Keys typed one after another as characters.
  void type_text(const std::string& text) { sim.keys.push_text(text); }
  // A step of the test when the program next waits for a key.
  void then(std::function<void()> action) { sim.keys.push_action(std::move(action)); }
  // The whole screen as the user sees it at that moment, kept in `out`.
  void capture_screen(std::string& out) {
    then([this, &out] { out = sim.screen(); });
  }

  // The names in the window, top to bottom, without the blank lines below them; the
  // mark column's character before each name ("√" for 251, "*" for 42).
  std::vector<std::string> window_names() const {
    std::vector<std::string> out;
    for (int row = list_top; row <= list_bottom; ++row) {
      const std::string name = name_on(row);
      if (!name.empty()) out.push_back(name);
    }
    return out;
  }
  std::vector<std::string> marked_names() const {
    std::vector<std::string> out;
    for (int row = list_top; row <= list_bottom; ++row) {
      if (sim.ch(row, list_left) == 251) out.push_back(name_on(row));
    }
    return out;
  }
  bool no_row_flagged() const {
    for (int row = list_top; row <= list_bottom; ++row) {
      if (sim.ch(row, list_left) == '*') return false;
    }
    return true;
  }
};

}  // namespace corvina::test
