// The field editor over any stream of keys, typed, typed ahead and pasted, in the
// forms its callers use at any place on the screen: nothing is written outside the
// buffer or outside the field's row, the buffer ends with its NUL, and the editor
// returns Enter or Esc.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/bios/key_table.h"
#include "platform/sim/sim_machine.h"
#include "common/program_values.h"
#include "tests/support/field_forms.h"
#include "ui/field_editor.h"

namespace {

using namespace corvina;

using test::Form;
const auto& forms = test::all_forms;

// The keys the editor acts on and some it ignores; F1 (the help box) is left out.
const std::array<const char*, 14> named_keys{"Left", "Right", "Home",  "End", "Del",  "Ctrl+End", "Ctrl+Home",
                                             "Backspace", "Up", "Down", "Tab", "Ins", "Enter", "Esc"};

constexpr std::size_t guard = 64;
constexpr std::uint8_t guard_byte = 0xA5;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  platform::sim::SimMachine sim;
  reset_program_state();
  const Form form = forms[in.ConsumeIntegralInRange<std::size_t>(0, forms.size() - 1)];
  const int row = in.ConsumeIntegralInRange(1, 25);
  const int column = in.ConsumeIntegralInRange(1, 81 - form.width);
  const int attr = in.ConsumeIntegral<std::uint8_t>();
  const std::string initial = in.ConsumeRandomLengthString(static_cast<std::size_t>(form.length) + 4);

  // The screen patterned, so that a cell the editor should not touch shows.
  for (int r = 0; r < platform::Video::rows; ++r) {
    for (int c = 0; c < platform::Video::columns; ++c) {
      sim.machine.video.put_cell(r, c, {static_cast<std::uint8_t>('a' + (r * 7 + c) % 26), 0x17});
    }
  }
  const std::vector<std::uint8_t> before = fuzz::screen_bytes(sim.machine.video);

  while (in.remaining_bytes() > 0) {
    switch (in.ConsumeIntegralInRange(0, 4)) {
      case 0: {  // a printable character, maybe typed ahead
        const char c = static_cast<char>(in.ConsumeIntegralInRange(32, 126));
        const platform::CharKey k = platform::key_for_char(c);
        const std::uint8_t shift = k.shifted ? platform::shift_left : 0;
        sim.keys.push(platform::bios_code(*k.row, shift), shift, in.ConsumeBool());
        break;
      }
      case 1: {
        const char* name = named_keys[in.ConsumeIntegralInRange<std::size_t>(0, named_keys.size() - 1)];
        sim.keys.push(platform::bios_key(name), 0, in.ConsumeBool());
        break;
      }
      case 2:  // any code at all
        sim.keys.push(in.ConsumeIntegral<std::uint16_t>(), in.ConsumeIntegral<std::uint8_t>(), in.ConsumeBool());
        break;
      case 3:
        sim.keys.push_paste(in.ConsumeRandomLengthString(100), in.ConsumeBool());
        break;
      case 4:  // bytes that arrive in one read, as a terminal sends them
        sim.keys.push_burst(in.ConsumeRandomLengthString(100));
        break;
      default:
        break;
    }
  }
  sim.keys.push(platform::bios_key("Enter"));

  std::vector<char> memory(guard + static_cast<std::size_t>(form.length) + guard, static_cast<char>(guard_byte));
  char* buffer = memory.data() + guard;
  std::memcpy(buffer, initial.data(), std::min(initial.size(), static_cast<std::size_t>(form.length)));
  if (initial.size() < static_cast<std::size_t>(form.length)) buffer[initial.size()] = '\0';

  int result = 0;
  try {
    result = edit_field(buffer, test::placed(form, row, column, attr));
  } catch (const platform::sim::ScriptExhausted&) {
    return 0;  // Enter went to a key that was typed ahead and dropped
  }
  fuzz::require(result == platform::key_char::enter || result == platform::key_char::esc, "the editor ends on Enter or Esc");
  for (std::size_t i = 0; i < guard; ++i) {
    fuzz::require(static_cast<std::uint8_t>(memory[i]) == guard_byte, "nothing is written before the buffer");
    fuzz::require(static_cast<std::uint8_t>(memory[guard + form.length + i]) == guard_byte,
                  "nothing is written after the buffer");
  }
  fuzz::require(buffer[form.length - 1] == '\0' || std::strlen(buffer) < static_cast<std::size_t>(form.length),
                "the text ends within the buffer");
  const std::vector<std::uint8_t> after = fuzz::screen_bytes(sim.machine.video);
  for (int r = 0; r < platform::Video::rows; ++r) {
    for (int c = 0; c < platform::Video::columns; ++c) {
      const std::size_t at = static_cast<std::size_t>((r * platform::Video::columns + c) * 2);
      const bool in_field = r == row - 1 && c >= column - 2 && c <= column + form.width - 2;
      if (!in_field) {
        fuzz::require(after[at] == before[at] && after[at + 1] == before[at + 1],
                      "nothing is drawn outside the field's row");
      }
    }
  }
  return 0;
}
