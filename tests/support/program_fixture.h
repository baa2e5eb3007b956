#pragma once
// A test fixture that runs on a fresh simulated machine with every value the program
// keeps between calls as it is at program start (reset_program_values).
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
#include "program/program_reset.h"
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
    reset_program_values();
  }

  ~ProgramFixture() override {
    if (listing_buffer != nullptr) sim.machine.runtime.far_free(listing_buffer);
    reset_program_values();
  }

  // Allocates the work block from the machine's far heap, as the browser does at its
  // start, and sets listing_buffer and listing_buffer_size; by default the largest.
  std::uint8_t* allocate_listing_buffer(std::size_t size = block_bytes_for_rows(largest_listing_rows)) {
    if (listing_buffer != nullptr) sim.machine.runtime.far_free(listing_buffer);
    listing_buffer = static_cast<std::uint8_t*>(sim.machine.runtime.far_alloc(size));
    listing_buffer_size = listing_buffer != nullptr ? size : 0;
    EXPECT_NE(listing_buffer, nullptr) << "the far heap refused " << size << " bytes";
    return listing_buffer;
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
