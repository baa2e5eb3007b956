/*
 * Checks the simulated machine that other tests run on, by building one, driving it through its
 * drives, screen, console, clock and runtime, and comparing the result with the host file system
 * or the recorded output. Construction makes real host directories for the drives and makes the
 * new machine the one machine() returns. Destruction undoes this, so the tests on clean-up put the
 * object in an inner block and look at the host after that block ends.
 */
#include "platform/sim/sim_machine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace corvina::platform::sim {
namespace {

namespace fs = std::filesystem;

TEST(SimMachine, MakesADirectoryPerDriveAndStartsInTheStartDirectory) {
  SimMachine sim({.drives = "CDa", .start_dir = "work/sub"});
  EXPECT_TRUE(fs::is_directory(sim.drive_dir('C') / "work" / "sub"));
  EXPECT_TRUE(fs::is_directory(sim.drive_dir('D')));
  EXPECT_TRUE(fs::is_directory(sim.drive_dir('A')));
  // Drives are numbered from A as 0, so C is 2; the lower-case a in the options still gives a
  // drive reached as A.
  EXPECT_EQ(sim.machine.dos.current_drive(), 2);
  EXPECT_EQ(fs::path(sim.machine.dos.host_current_directory()),
            fs::canonical(sim.drive_dir('C') / "work" / "sub"));
}

TEST(SimMachine, InstallsItselfAndPutsThePreviousMachineBack) {
  fs::path inner_root;
  {
    SimMachine outer;
    EXPECT_EQ(&machine(), &outer.machine);
    {
      SimMachine inner;
      // The path is copied out because inner is gone by the time its directory is looked for.
      inner_root = inner.root;
      EXPECT_EQ(&machine(), &inner.machine);
      EXPECT_NE(inner.root, outer.root);
    }
    EXPECT_EQ(&machine(), &outer.machine);
  }
  EXPECT_FALSE(fs::exists(inner_root));
}

TEST(SimMachine, PutsBackTheProcessWorkingDirectory) {
  const fs::path before = fs::current_path();
  {
    SimMachine sim({.drives = "C", .start_dir = "deep/down"});
    ASSERT_TRUE(sim.machine.dos.change_directory("\\DEEP"));
  }
  EXPECT_EQ(fs::current_path(), before);
}

TEST(SimMachine, RemovesItsDirectoryEvenWithAFolderMadeReadOnly) {
  fs::path root;
  {
    SimMachine sim;
    root = sim.root;
    sim.write_file("locked/inside/file.txt", "data");
    // Without write permission on the folder, an ordinary user cannot delete what is in it, so a
    // plain recursive delete would stop here.
    fs::permissions(sim.drive_dir('C') / "locked", fs::perms::owner_read | fs::perms::owner_exec);
  }
  EXPECT_FALSE(fs::exists(root));
}

TEST(SimMachine, TakesTheVideoModeAndTheFarHeapLimit) {
  SimOptions options;
  options.video_mode = 7;
  options.far_heap_limit = 1000;
  SimMachine sim(options);
  EXPECT_EQ(sim.machine.video.mode(), 7);
  // One byte over the limit of 1000 is refused; exactly 1000 is granted afterwards, so the refused
  // request has used up nothing.
  void* too_big = sim.machine.runtime.far_alloc(1001);
  EXPECT_EQ(too_big, nullptr);
  void* fits = sim.machine.runtime.far_alloc(1000);
  EXPECT_NE(fits, nullptr);
  sim.machine.runtime.far_free(fits);
}

TEST(SimMachine, WriteFileMakesTheFoldersBelowDriveC) {
  SimMachine sim;
  const fs::path p = sim.write_file("a/b/c.txt", std::string("x\0y", 3));
  EXPECT_EQ(p, sim.drive_dir('C') / "a" / "b" / "c.txt");
  std::ifstream in(p, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  EXPECT_EQ(content.str(), std::string("x\0y", 3));
}

TEST(SimMachine, ReadsTheScreenOneBased) {
  SimMachine sim;
  sim.machine.video.put_cell(0, 0, {'A', 0x1F});
  // put_cell counts rows and columns from 0 while the readers count from 1, so (24, 79) is read
  // back as (25, 80).
  sim.machine.video.put_cell(24, 79, {'Z', 0x70});
  EXPECT_EQ(sim.ch(1, 1), 'A');
  EXPECT_EQ(sim.attr(1, 1), 0x1F);
  EXPECT_EQ(sim.ch(25, 80), 'Z');
  EXPECT_EQ(sim.attr(25, 80), 0x70);
  EXPECT_EQ(sim.row(1), "A" + std::string(79, ' '));
  EXPECT_EQ(sim.text(25, 79, 2), " Z");
  const std::string screen = sim.screen();
  // Each of the 25 rows takes its 80 cells and one more character, 2025 in all.
  EXPECT_EQ(screen.size(), 25u * 81u);
  EXPECT_EQ(screen.substr(0, 2), "A ");
}

TEST(SimMachine, BellOnTheConsoleCountsAsABeep) {
  SimMachine sim;
  sim.machine.console.write("\a");
  EXPECT_EQ(sim.speaker.beeps, 1);
}

TEST(SimMachine, StandardStreamsAreCaptured) {
  SimMachine sim;
  sim.machine.runtime.write_stdout("out");
  sim.machine.runtime.write_stderr("err");
  EXPECT_EQ(sim.tty.out, "out");
  EXPECT_EQ(sim.tty.err, "err");
}

TEST(SimMachine, TimeIsVirtual) {
  SimMachine sim;
  sim.machine.runtime.delay(60000);
  EXPECT_EQ(sim.clock.ms, 60000u);
  EXPECT_EQ(sim.machine.runtime.local_time().tm_year, sim.clock.now.tm_year);
}

}  // namespace
}  // namespace corvina::platform::sim
