/*
 * Drives fatal_exit on the simulated machine and checks what it leaves on the terminal, screen,
 * speaker, verify flag and far heap. Most tests go through run, which hands back the exit status
 * caught by expect_program_exit. A key has to be queued before that call, because the exit waits
 * for one before it ends the program.
 */
#include "common/fatal_exit.h"

#include <gtest/gtest.h>

#include "common/program_values.h"
#include "tests/support/program_fixture.h"

namespace corvina {
namespace {

using platform::Cell;

struct FatalExitTest : test::ProgramFixture {
  int run(int code) {
    return expect_program_exit([code] { fatal_exit(code); });
  }
};

TEST_F(FatalExitTest, EachCodeShowsItsLineWaitsForAKeyAndEndsWithStatusZero) {
  const struct {
    int code;
    const char* line;
  } cases[] = {
      {fatal_few_markers, "\nNot enough screen symbols"},
      {fatal_40_columns, "\nCannot run in 40 column mode"},
      {fatal_dos_version, "\nNeed MSDOS 3.0+ or PCDOS 3.2+"},
  };
  for (const auto& c : cases) {
    // Terminal output and the wait count build up across cases, so the text is cleared and the
    // waits are compared with a baseline.
    sim.tty.out.clear();
    sim.keys.push_text("x");
    const int waits = sim.keys.waits();
    EXPECT_EQ(run(c.code), 0);
    EXPECT_EQ(sim.tty.out, std::string(c.line) + "\nPress any key to return to DOS\n\n");
    EXPECT_EQ(sim.keys.waits(), waits + 1);
  }
  // One beep for each of the three codes.
  EXPECT_EQ(sim.speaker.beeps, 3);
  EXPECT_EQ(sim.speaker.last_hertz, 300);
  EXPECT_FALSE(sim.speaker.sounding);
}

TEST_F(FatalExitTest, AnyKeyWillDo) {
  sim.keys.push(0x3B00);  // F1: no character
  EXPECT_EQ(run(fatal_dos_version), 0);
  EXPECT_EQ(sim.keys.remaining(), 0u);
}

TEST_F(FatalExitTest, WaitsForAKeyEvenWhenNoneIsScripted) {
  // With no key queued the wait itself throws, so run is bypassed: no program exit would arrive
  // for it to catch.
  EXPECT_THROW(fatal_exit(fatal_dos_version), platform::sim::ScriptExhausted);
}

TEST_F(FatalExitTest, ClearsTheScreenInTheStartupAttribute) {
  // Differs from the console's current 0x4F, so clearing in the current attribute would fail the
  // cell check.
  program().startup_text_attr = 0x1E;
  sim.machine.console.set_text_attr(0x4F);
  sim.machine.console.write("something on the screen");
  sim.keys.push_text(" ");
  run(fatal_few_markers);
  for (int r = 0; r < 25; ++r)
    for (int c = 0; c < 80; ++c) ASSERT_EQ(sim.machine.video.cell(r, c), (Cell{' ', 0x1E}));
}

TEST_F(FatalExitTest, VersionExitBeforeAnyBrowserStartTurnsVerifyOff) {
  sim.machine.dos.set_verify(true);  // on before the program started
  sim.keys.push_text("x");
  run(fatal_dos_version);
  EXPECT_FALSE(sim.machine.dos.verify());
}

TEST_F(FatalExitTest, PutsBackTheSavedVerifyState) {
  program().saved_verify = 1;
  // The live flag is the opposite of the saved one, so leaving it alone cannot pass.
  sim.machine.dos.set_verify(false);
  sim.keys.push_text("x");
  run(fatal_few_markers);
  EXPECT_TRUE(sim.machine.dos.verify());
}

TEST_F(FatalExitTest, ReleasesTheWorkBlock) {
  const std::size_t block = block_bytes_for_rows(largest_listing_rows);
  // Room for exactly one block: the second far_alloc can succeed only if the exit freed the first.
  sim.machine.runtime.set_far_heap_limit(block);
  allocate_listing_buffer(block);
  sim.keys.push_text("x");
  run(fatal_few_markers);
  EXPECT_EQ(program().listing_buffer, nullptr);
  void* again = sim.machine.runtime.far_alloc(block);  // the heap has it back
  EXPECT_NE(again, nullptr);
  sim.machine.runtime.far_free(again);
}

}  // namespace
}  // namespace corvina
