#pragma once
// A test fixture that runs on a fresh simulated machine and a freshly built program
// state (reset_program_state), as at program start.
//
//   struct MyTest : corvina::test::ProgramFixture {};            // default machine
//   struct MonoTest : corvina::test::ProgramFixture {
//     MonoTest() : ProgramFixture(corvina::test::video_mode_options(7)) {}
//   };
//   TEST_F(MyTest, Something) {
//     allocate_listing_buffer();            // the browser's work block, if needed
//     sim.keys.push_text("y");
//     int status = expect_program_exit([] { corvina::fatal_exit(-19); });
//   }
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>

#include "platform/runtime/runtime.h"
#include "platform/sim/sim_machine.h"
#include "browser/work_block.h"
#include "common/program_values.h"

namespace corvina::test {

// Options of a machine in another video mode. (Designated initializers that skip
// SimOptions members draw -Wmissing-field-initializers from GCC; set fields instead.)
inline platform::sim::SimOptions video_mode_options(int mode) {
  platform::sim::SimOptions options;
  options.video_mode = mode;
  return options;
}

class ProgramFixture : public ::testing::Test {
 protected:
  explicit ProgramFixture(platform::sim::SimOptions options = {}) : sim(std::move(options)) {
    reset_program_state();
  }

  ~ProgramFixture() override {
    if (program().listing_buffer != nullptr) sim.machine.runtime.far_free(program().listing_buffer);
    reset_program_state();
  }

  // Allocates the work block from the machine's far heap, as the browser does at its
  // start, and sets listing_buffer and listing_buffer_size; by default the largest.
  std::uint8_t* allocate_listing_buffer(std::size_t size = block_bytes_for_rows(largest_listing_rows)) {
    if (program().listing_buffer != nullptr) sim.machine.runtime.far_free(program().listing_buffer);
    program().listing_buffer = static_cast<std::uint8_t*>(sim.machine.runtime.far_alloc(size));
    program().listing_buffer_size = program().listing_buffer != nullptr ? size : 0;
    EXPECT_NE(program().listing_buffer, nullptr) << "the far heap refused " << size << " bytes";
    return program().listing_buffer;
  }

  // Runs `body`, which must end the program; gives the exit status. A body that
  // returns fails the test (and gives -1).
  static int expect_program_exit(const std::function<void()>& body) {
    try {
      body();
    } catch (const platform::ProgramExit& exit) {
      return exit.status;
    }
    ADD_FAILURE() << "the program did not end";
    return -1;
  }

  platform::sim::SimMachine sim;
};

}  // namespace corvina::test
