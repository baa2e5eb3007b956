#pragma once
// A simulated machine set up as the browser leaves it for the help: the work block,
// the start drive and directory, the help and dialog colours; and helpers to write
// help files and read the help box.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "errors/critical.h"
#include "common/program_values.h"
#include "tests/support/keys.h"
#include "tests/support/program_fixture.h"
#include "tests/support/screen_text.h"
#include "ui/field_editor.h"
#include "view/help.h"

namespace corvina::test {

using platform::sim::ScriptExhausted;

inline constexpr int frame_attr = 0x2F;
inline constexpr int text_attr = 0x3E;
inline constexpr int popup_frame_attr = 0x4F;
inline constexpr int popup_text_attr = 0x70;

// Labels on the bottom border, in CP437.
inline const std::string label_last = "\xCD\xCD\xCD\xCD\xCD PgUp ";
inline const std::string label_first = "\xCD\xCD\xCD\xCD\xCD PgDn ";
inline const std::string label_middle = " PgUp/PgDn ";

// One page of a help file: its lines and the page mark.
inline std::string page(std::initializer_list<std::string> lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text + "<PAGE>\n";
}

class HelpTest : public ProgramFixture {
 protected:
  explicit HelpTest(platform::sim::SimOptions options = {}) : ProgramFixture(std::move(options)) {
    allocate_listing_buffer();
    program().start_drive = 2;
    program().start_dir = "\\";
    program().help_frame_color = frame_attr;
    program().help_text_color = text_attr;
    program().popup_frame_color = popup_frame_attr;
    program().popup_text_color = popup_text_attr;
    set_field_help(show_help);  // as the program does at its start
    fill_screen();
  }

  // A patterned screen, so that a cell the help leaves behind shows.
  void fill_screen() { fill_patterned_screen(sim.machine.video, 0x01); }
  std::vector<std::uint8_t> snapshot() const { return screen_snapshot(sim.machine.video); }

  // Writes a help file below drive C's directory (the root by default).
  void write_help(const std::string& content, const std::string& relative = "corvina.hlp") {
    sim.write_file(relative, content);
  }

  void push(std::initializer_list<std::uint16_t> keys) {
    for (std::uint16_t k : keys) sim.keys.push(k);
  }

  // Runs the help until the key script runs out: whatever it shows stays up.
  void show_until_keys_run_out() { EXPECT_THROW(show_help(), ScriptExhausted); }

  // Line k of the page shown (45 cells from column 18, row 9 + k).
  std::string box_line(int k) const { return sim.text(9 + k, 18, 45); }
  std::string first_line() const { return trimmed(box_line(0)); }
  std::string page_label() const { return sim.text(20, 52, 11); }

  // Whether the help box's frame stands on the screen.
  bool box_shown() const {
    return sim.ch(7, 15) == 201 && sim.ch(7, 64) == 187 && sim.ch(20, 15) == 200 && sim.ch(20, 64) == 188 &&
           sim.text(7, 37, 6) == " Help ";
  }

  // Whether a dialog on the screen shows `text` somewhere.
  bool screen_shows(const std::string& text) const { return sim.screen().find(text) != std::string::npos; }
};

}  // namespace corvina::test
