// reset_program_state builds the program state afresh: every value the program
// keeps between calls is back as at program start.
#include "common/program_values.h"

#include <gtest/gtest.h>

#include "errors/critical.h"
#include "fileops/copy_engine.h"
#include "listing/drive_probe.h"
#include "platform/sim/sim_machine.h"
#include "tests/support/keys.h"
#include "tests/support/program_fixture.h"
#include "ui/field_editor.h"
#include "ui/primitives.h"
#include "view/help.h"

namespace corvina::test {
namespace {

// Test-side counter, outside the program state: a reset leaves it alone, so each test zeroes it
// before counting.
int help_calls = 0;
void count_help() { ++help_calls; }

platform::sim::SimOptions drives_c_d_and_f() {
  platform::sim::SimOptions options;
  options.drives = "CDF";
  return options;
}

struct ProgramReset : ProgramFixture {
  ProgramReset() : ProgramFixture(drives_c_d_and_f()) {}

  // F1 in a typed line, then Enter.
  void edit_with_f1() {
    char text[13] = "";
    sim.keys.push(key::f1);
    sim.keys.push(key::enter);
    edit_field(text, {.row = 7, .column = 3, .attr = 0x0F, .length = 13, .width = 13});
  }
};

TEST_F(ProgramReset, EveryKeptValueIsBackAsAtProgramStart) {
  // Values a run of the program leaves behind.
  allocate_listing_buffer(25784);
  program().entry_capacity = 264;
  program().verify_pref = 0;
  program().start_dir = "\\WORK";
  program().help_topic = "copy";
  help_path() = "C:\\corvina.hlp";
  record_critical_error({false, 0, 21});
  // Counting here, with C current, makes the program keep 4; the 6 expected after the reset shows
  // that the kept count was dropped.
  EXPECT_EQ(drive_slot_count(), 4) << "A to D, counted from C";
  direct_write(1, 1, "c", 0x07, 0);  // the colour adapter is learnt
  set_field_help(count_help);
  overwrite_choice() = 'O';
  shipped_help_file() = "/usr/share/corvina/corvina.hlp";
  // Held across the reset on purpose: the same region can be leased again at the end only if its
  // in-use mark was rebuilt.
  const RegionLease box_save(region_box_save);

  // Freed while program() still holds the pointer, which reads null after the reset.
  sim.machine.runtime.far_free(program().listing_buffer);
  // Drive and video mode change before the reset, so a value kept from the earlier calls would
  // differ from one learnt anew.
  sim.machine.dos.select_drive(5);  // F: the drives now count from there
  sim.machine.video.set_mode(7);
  reset_program_state();

  EXPECT_EQ(program().listing_buffer, nullptr);
  EXPECT_EQ(program().entry_capacity, 0);
  // The starting value is 1, not zero, which is why the test stored 0 above.
  EXPECT_EQ(program().verify_pref, 1);
  EXPECT_EQ(program().start_dir, "");
  EXPECT_EQ(program().help_topic, "");
  EXPECT_EQ(help_path(), "");
  // The error recorded before the reset was never taken, so a pending one would show up here.
  EXPECT_EQ(take_critical_error(), 0);
  EXPECT_EQ(drive_slot_count(), 6) << "counted again, from F";
  direct_write(2, 1, "m", 0x07, 0);
  EXPECT_EQ(sim.ch(2, 1), 'm') << "the monochrome adapter is learnt again";
  help_calls = 0;
  edit_with_f1();
  EXPECT_EQ(help_calls, 0) << "no help hook until the program installs one";
  EXPECT_EQ(overwrite_choice(), 0);
  EXPECT_EQ(shipped_help_file(), "");
  EXPECT_NO_THROW(RegionLease{region_box_save}) << "no region is in use in a new state";
}

// A subsystem's own values, as a module keeps them.
struct KeptByAModule {
  int count = 0;
  std::vector<std::string> names;
};

TEST_F(ProgramReset, APartIsOneObjectUntilAResetBuildsItAfresh) {
  KeptByAModule& part = program_part<KeptByAModule>();
  part.count = 7;
  part.names = {"a", "b"};
  EXPECT_EQ(&program_part<KeptByAModule>(), &part);
  EXPECT_EQ(program_part<KeptByAModule>().count, 7);
  reset_program_state();
  // Asked for again instead of read through part, since the reset builds a new object and the old
  // reference must not be relied on.
  EXPECT_EQ(program_part<KeptByAModule>().count, 0);
  EXPECT_TRUE(program_part<KeptByAModule>().names.empty());
}

// Counterpart to the zero count after a reset: the same keystrokes do reach a hook once one is
// installed, so that zero means the hook is gone and not that F1 went unread.
TEST_F(ProgramReset, F1InATypedLineRunsTheInstalledHelp) {
  set_field_help(count_help);
  help_calls = 0;
  edit_with_f1();
  EXPECT_EQ(help_calls, 1);
}

}  // namespace
}  // namespace corvina::test
