#pragma once
// The frames the program shows, worked out by running it on the simulated machine
// over the same folders, and the test of whether a terminal shows one of them.
//
// The simulated run is the same code as the built program over the same host file
// system (the production PosixFs, not the fault-injecting one), with the same drive
// and the same start folder; only the terminal and the keyboard differ. At every key
// wait it records page 0 of the video adapter, which is exactly what the terminal
// front end draws at that wait. So the built program's frame at its n-th key wait is
// complete on the terminal at the moment the terminal shows recording n: the same
// text in every cell, and every attribute shown by one look. Nothing is guessed from
// the order in which ncurses happens to draw, or from a pause in the output.
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/bench_machine.h"
#include "bench/screen_model.h"
#include "listing/entry_line.h"
#include "platform/cga_colors.h"
#include "platform/cp437.h"
#include "platform/key_table.h"
#include "platform/machine.h"
#include "platform/sim/sim_parts.h"
#include "shell/program_reset.h"
#include "shell/program_values.h"
#include "shell/shell_loop.h"

namespace corvina::bench_support {

inline constexpr int screen_rows = platform::Video::rows;
inline constexpr int screen_columns = platform::Video::columns;

// Page 0 at a key wait, and what the terminal must show for it.
struct Frame {
  std::array<platform::Cell, screen_rows * screen_columns> cells{};
  // Cells not compared: the disk figures, which follow every file written anywhere
  // on the disk between the simulated run and the real one.
  std::array<bool, screen_rows * screen_columns> ignored{};

  const platform::Cell& at(int row, int col) const { return cells[static_cast<std::size_t>(row * screen_columns + col)]; }
  std::string row_text(int row) const {
    std::string out;
    for (int col = 0; col < screen_columns; ++col) platform::append_utf8(out, shown_char(at(row, col)));
    return out;
  }
  bool contains(std::string_view text) const {
    for (int row = 0; row < screen_rows; ++row) {
      if (row_text(row).find(text) != std::string::npos) return true;
    }
    return false;
  }
  // The character the terminal shows for a cell: a blank where the colours make
  // the cell invisible (the front end runs xterm-256color in its palette model).
  static char32_t shown_char(const platform::Cell& c) {
    if (platform::look_of(c.attr, platform::ColorModel::palette).invisible || c.ch == 0) return U' ';
    return platform::cp437_to_unicode(c.ch);
  }
};

// Whether the terminal shows `frame`: every compared cell holds the same character,
// and the cells of one attribute all look alike (so a moved highlight, which changes
// no text, is seen too).
inline bool frame_shown(const ScreenModel& screen, const Frame& frame) {
  std::array<std::optional<ScreenModel::Look>, 256> look_of_attr{};
  for (int row = 0; row < screen_rows; ++row) {
    for (int col = 0; col < screen_columns; ++col) {
      const std::size_t i = static_cast<std::size_t>(row * screen_columns + col);
      if (frame.ignored[i]) continue;
      const ScreenModel::Cell shown = screen.cell(row, col);
      if (shown.ch != Frame::shown_char(frame.cells[i])) return false;
      std::optional<ScreenModel::Look>& look = look_of_attr[frame.cells[i].attr];
      if (!look) {
        look = shown.look;
      } else if (*look != shown.look) {
        return false;
      }
    }
  }
  return true;
}

// The rows in which the terminal and the frame differ, for a message.
inline std::string frame_difference(const ScreenModel& screen, const Frame& frame) {
  std::string out;
  for (int row = 0; row < screen_rows; ++row) {
    const std::string expected = frame.row_text(row);
    const std::string shown = screen.row_text(row);
    if (expected != shown) out += "  row " + std::to_string(row + 1) + " wanted |" + expected + "|\n         shown  |" + shown + "|\n";
  }
  return out.empty() ? "  (the text agrees; a highlight or colour does not)\n" : out;
}

// A key typed at a key wait: the bytes a terminal sends for it and the BIOS
// keystroke the simulated keyboard gives for it.
struct Step {
  std::string bytes;
  std::string key;    // a key name for platform::key_press
  std::string label;  // what it does, for the benchmark
};

// A run of the program: the frame at each key wait and the key typed after it.
struct Recording {
  std::vector<Frame> frames;
  std::vector<Step> steps;  // steps[i] follows frames[i]
  int capacity = 0;         // the rows the listing could hold in that run
};

// Picks the key for the frame just shown, or nothing to end the run there.
using StepChooser = std::function<std::optional<Step>(const Frame&)>;

namespace detail {

// The keyboard of the simulated run: records the screen and asks for the next key.
class RecordingKeys : public platform::KeySource {
 public:
  RecordingKeys(Recording& out, StepChooser choose) : out_(out), choose_(std::move(choose)) {}
  void attach(const platform::Video& video) { video_ = &video; }
  void collect_waiting(std::deque<platform::Key>&) override {}
  platform::Key wait_key() override {
    Frame frame;
    for (int row = 0; row < screen_rows; ++row) {
      for (int col = 0; col < screen_columns; ++col) {
        frame.cells[static_cast<std::size_t>(row * screen_columns + col)] = video_->cell(row, col);
      }
    }
    out_.frames.push_back(frame);
    std::optional<Step> step = choose_(frame);
    if (!step) throw platform::sim::ScriptExhausted();
    out_.steps.push_back(*step);
    return platform::key_press(step->key);
  }

 private:
  Recording& out_;
  StepChooser choose_;
  const platform::Video* video_ = nullptr;
};

}  // namespace detail

// Leaves the disk figures out of every frame of `recording`. They stand at the same
// place in every frame, found by their labels wherever these show; a box may cover
// the labels but not the figures.
inline void ignore_disk_figures(Recording& recording) {
  static constexpr std::string_view labels[] = {"Total Space ", "Space Used  ", "Free Space  "};
  constexpr int figure_width = 11;
  std::array<bool, screen_rows * screen_columns> figures{};
  for (const Frame& frame : recording.frames) {
    for (int row = 0; row < screen_rows; ++row) {
      const std::string text = frame.row_text(row);
      for (const std::string_view label : labels) {
        const std::size_t at = text.find(label);
        if (at == std::string::npos) continue;
        // The column of the label: the characters before it may take several bytes.
        int col = 0;
        for (std::size_t byte = 0; byte < at; ++byte) {
          if ((static_cast<unsigned char>(text[byte]) & 0xC0) != 0x80) ++col;
        }
        col += static_cast<int>(label.size());
        for (int k = 0; k < figure_width && col + k < screen_columns; ++k) {
          figures[static_cast<std::size_t>(row * screen_columns + col + k)] = true;
        }
      }
    }
  }
  for (Frame& frame : recording.frames) {
    for (std::size_t i = 0; i < figures.size(); ++i) frame.ignored[i] = frame.ignored[i] || figures[i];
  }
}

// Runs the program on the simulated machine with drive C at `drive_root`, started in
// `start_dir`, until `choose` gives no more keys.
inline Recording record_frames(const std::string& drive_root, const std::string& start_dir, StepChooser choose) {
  Recording recording;
  detail::RecordingKeys keys(recording, std::move(choose));
  {
    BenchMachine bench(keys);
    keys.attach(bench.machine.video);
    bench.machine.dos.configure({{'C', drive_root}}, start_dir);
    reset_program_values();
    try {
      run_program();
    } catch (const platform::sim::ScriptExhausted&) {
    }
    recording.capacity = entry_capacity;
  }
  ignore_disk_figures(recording);
  return recording;
}

}  // namespace corvina::bench_support
