#pragma once
// The program state: every value that outlives one dialog or one run of the
// browser, in one object that a reset replaces with a freshly built one, so that no
// value can be left out of a reset. The values the subsystems share are members;
// a subsystem's own values are a part of it (program_part below), a type that the
// subsystem defines and that the state builds at its first use in each run.
// With the work regions, the beep and the fatal exit this is the ground floor of
// the program: it reaches nothing but the platform, and every subsystem reaches it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/work_regions.h"

namespace corvina {

class ProgramState {
 public:
  ProgramState() = default;
  ProgramState(const ProgramState&) = delete;
  ProgramState& operator=(const ProgramState&) = delete;

  // The far work block, null while no browser runs; its regions are in
  // common/work_regions.h, and every use goes through the view there.
  std::uint8_t* listing_buffer = nullptr;
  std::size_t listing_buffer_size = 0;
  // The regions of the work block taken now (common/work_regions.h).
  std::vector<WorkRegion> regions_in_use;

  std::uint16_t entry_capacity = 0;
  std::int16_t release_number = 0;
  std::uint8_t verify_pref = 1;   // 1 on
  std::uint8_t saved_verify = 0;  // the DOS verify state found at the browser's start
  std::int16_t start_drive = 0;   // 0 for A
  std::string start_dir;          // a backslash and the directory as DOS reports it
  std::string help_topic;         // at most 9 characters
  std::int16_t popup_frame_color = 0;
  std::int16_t popup_text_color = 0;
  std::int16_t help_frame_color = 0;
  std::int16_t help_text_color = 0;
  std::uint8_t startup_text_attr = 0x07;  // the console attribute when the program started
  // The host names of the listing as it was when Ctrl+E was pressed, for the command
  // line: the highlighted row's (empty on a drive or parent row) and the marked rows'.
  std::string command_highlighted_name;
  std::vector<std::string> command_marked_names;

  // The part of type Part, built (value-initialised) at its first use in this state.
  template <typename Part>
  Part& part() {
    static const std::size_t index = next_part_index();
    if (index >= parts_.size()) parts_.resize(index + 1);
    std::unique_ptr<holder_base>& held = parts_[index];
    if (held == nullptr) held = std::make_unique<holder<Part>>();
    return static_cast<holder<Part>&>(*held).value;
  }

 private:
  struct holder_base {
    virtual ~holder_base() = default;
  };
  template <typename Part>
  struct holder : holder_base {
    Part value{};
  };
  // Each part type's place in parts_, handed out once at its first use; the places
  // name types, not values, and stay the same across states.
  static std::size_t next_part_index();
  std::vector<std::unique_ptr<holder_base>> parts_;
};

// The state of the program run.
ProgramState& program();
// A subsystem's own part of the state of the run.
template <typename Part>
Part& program_part() {
  return program().part<Part>();
}

// Replaces the state with one built afresh, as at program start. A new program run
// (a test, a benchmark) starts from here.
void reset_program_state();

// Sort order codes.
inline constexpr std::int16_t sort_none = 0;
inline constexpr std::int16_t sort_date = 1;
inline constexpr std::int16_t sort_alpha = 2;
inline constexpr std::int16_t sort_time = 3;
inline constexpr std::int16_t sort_ext = 4;
inline constexpr std::int16_t sort_size = 5;

struct MarkTotals {
  std::int16_t marked_count = 0;
  std::int16_t sort_order = 0;
  double listing_bytes = 0;
  double marked_bytes = 0;
  double used_bytes = 0;
  double total_bytes = 0;
  double free_bytes = 0;
};

// Mark column values of a row.
inline constexpr char mark_set = static_cast<char>(251);
inline constexpr char mark_clear = ' ';
inline constexpr char mark_failed = '*';

}  // namespace corvina
