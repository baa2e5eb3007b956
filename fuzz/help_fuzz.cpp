// The help file reader and the help box over any help file and any keys: the box
// never draws outside itself, and closing it puts back every cell it covered.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "browser/work_block.h"
#include "errors/critical.h"
#include "fuzz/fuzz_support.h"
#include "platform/bios/key_table.h"
#include "platform/sim/sim_machine.h"
#include "common/program_values.h"
#include "view/help.h"

namespace {

using namespace corvina;

const std::array<const char*, 8> page_keys{"PgUp", "PgDn", "Ctrl+PgUp", "Ctrl+PgDn", "Up", "Down", "F1", "Enter"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  platform::sim::SimMachine sim;
  reset_program_state();
  // The work block of a PC with the most memory: 964 rows.
  const std::size_t block = block_bytes_for_rows(964);
  program().listing_buffer = static_cast<std::uint8_t*>(sim.machine.runtime.far_alloc(block));
  program().listing_buffer_size = block;
  program().start_drive = 2;
  program().start_dir = "\\";
  program().help_frame_color = 0x2F;
  program().help_text_color = 0x3E;
  program().popup_frame_color = 0x4F;
  program().popup_text_color = 0x70;
  help_path().clear();
  program().help_topic = std::string(help_topics[in.ConsumeIntegralInRange<std::size_t>(0, help_topics.size() - 1)]);
  if (in.ConsumeBool()) program().help_topic = in.ConsumeRandomLengthString(12);
  take_critical_error();

  const int keys = in.ConsumeIntegralInRange(0, 12);
  for (int i = 0; i < keys; ++i) {
    if (in.ConsumeBool()) {
      sim.keys.push(platform::bios_key(page_keys[in.ConsumeIntegralInRange<std::size_t>(0, page_keys.size() - 1)]));
    } else {
      sim.keys.push(in.ConsumeIntegral<std::uint16_t>());
    }
  }
  sim.keys.push(platform::bios_key("Esc"));
  sim.write_file("corvina.hlp", in.ConsumeRemainingBytesAsString());

  for (int r = 0; r < platform::Video::rows; ++r) {
    for (int c = 0; c < platform::Video::columns; ++c) {
      sim.machine.video.put_cell(r, c, {static_cast<std::uint8_t>(r * 80 + c), static_cast<std::uint8_t>(c)});
    }
  }
  const std::vector<std::uint8_t> before = fuzz::screen_bytes(sim.machine.video);
  bool closed = true;
  try {
    show_help();
  } catch (const platform::sim::ScriptExhausted&) {
    closed = false;  // a key of the script closed the box before Esc; the box waits on
  }
  if (closed) fuzz::require(fuzz::screen_bytes(sim.machine.video) == before, "closing the help puts the screen back");
  sim.machine.runtime.far_free(program().listing_buffer);
  program().listing_buffer = nullptr;
  program().listing_buffer_size = 0;
  help_path().clear();
  return 0;
}
