// The copy engine: the overwrite policy against existing targets, what a copy gives
// its target, the results of its table, and the skip message.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/machine.h"
#include "tests/fileops/fileops_fixture.h"
#include "tests/support/keys.h"

namespace corvina::test {
namespace {

// Adds nothing to the fixture and only names the suite; GoogleTest builds a new object for each
// test, so the drives, the queued keys and `last` start afresh every time.
struct CopyEngine : FileOpsFixture {};

// The last value sets the target to 1 January 1992 against a source of 31 December 1991: a
// comparison that looked at the month before the year would call the target older and copy over
// it.
enum class Age { none, older, equal, newer, later_year_smaller_month };

TEST_F(CopyEngine, TheOverwritePolicyAgainstTargetsOfEveryAge) {
  struct Case {
    char choice;
    const char* answers;  // typed at the prompts
    Age target;
    int prompts;
    bool copied;
    char choice_after;
  };
  // A row such as {'W', "r", Age::older, 1, true, 'R'} starts with the asking choice, answers r at
  // the one prompt, and expects the copy to go ahead and R to remain as the choice. In "xq1" the x
  // and q are taken without a second beep and the 1 decides. A choice of 0 asks just as W does.
  const Case cases[] = {
      {'O', "", Age::none, 0, true, 'O'},         {'O', "", Age::newer, 0, true, 'O'},
      {'A', "", Age::none, 0, true, 'A'},         {'A', "", Age::older, 0, false, 'A'},
      {'A', "", Age::equal, 0, false, 'A'},       {'R', "", Age::none, 0, true, 'R'},
      {'R', "", Age::older, 0, true, 'R'},        {'R', "", Age::equal, 0, false, 'R'},
      {'R', "", Age::newer, 0, false, 'R'},       {'R', "", Age::later_year_smaller_month, 0, false, 'R'},
      {'W', "", Age::none, 0, true, 'W'},         {'W', "s", Age::older, 1, false, 'S'},
      {'W', "a", Age::older, 1, false, 'A'},      {'W', "1", Age::newer, 1, true, '1'},
      {'W', "o", Age::newer, 1, true, 'O'},       {'W', "r", Age::older, 1, true, 'R'},
      {'W', "r", Age::equal, 1, false, 'R'},      {'W', "xq1", Age::equal, 1, true, '1'},
      {0, "S", Age::equal, 1, false, 'S'},
  };
  stamp(put(on_c("a.txt"), "new"), 1991, 12, 31, 12, 0);
  // Each case has a target of its own: the layer checks that a name it reported
  // still names that file, and a file replaced behind its back is refused.
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("choice ") + (c.choice ? c.choice : '0') + ", answers " + c.answers +
                 ", target age " + std::to_string(static_cast<int>(c.target)));
    const std::string name = "t" + std::to_string(++n) + ".txt";
    const std::string target = "D:\\" + name;
    if (c.target != Age::none) {
      const fs::path t = put(on_d(name), "old");
      switch (c.target) {
        case Age::older: stamp(t, 1991, 12, 31, 11, 58); break;
        case Age::equal: stamp(t, 1991, 12, 31, 12, 0); break;
        case Age::newer: stamp(t, 1991, 12, 31, 12, 2); break;
        // Only later_year_smaller_month comes here, since none was left out above.
        default: stamp(t, 1992, 1, 1, 0, 0); break;
      }
    }
    overwrite_choice() = c.choice;
    // The copy runs to its end inside one call, so the answers must be queued before it starts.
    for (const char* k = c.answers; *k; ++k) sim.keys.push(key::letter(*k));
    // The beep count runs on through all cases, so each one compares against its own starting
    // value.
    const int beeps = sim.speaker.beeps;

    // A skip returns 0 just as a copy does; `last.written` and the target's text tell them apart.
    EXPECT_EQ(copy("A.TXT", target.c_str()), 0);
    EXPECT_EQ(sim.speaker.beeps - beeps, c.prompts);
    EXPECT_EQ(read_file(on_d(name)), c.copied ? "new" : "old");
    EXPECT_EQ(last.written, c.copied);
    EXPECT_EQ(overwrite_choice(), c.choice_after);
    // A key left over here would answer the prompt of the next case.
    EXPECT_EQ(sim.keys.remaining(), 0u);
    if (c.copied) {
      EXPECT_EQ(mtime(on_d(name)), local_time(1991, 12, 31, 12, 0));
    }
  }
}

TEST_F(CopyEngine, SkipOneAsksAgainAtTheNextTargetAndOverwriteAllAsksNoMore) {
  for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt"}) {
    put(on_c(name), "new");
    put(on_d(name), "old");
  }
  overwrite_choice() = 'W';
  // The s leaves A.TXT alone and the o answers for B.TXT; C.TXT and D.TXT find no key waiting and
  // must not ask, which makes two beeps for four copies.
  sim.keys.push_text("so");
  EXPECT_EQ(copy("A.TXT", "D:\\A.TXT"), 0);
  EXPECT_EQ(copy("B.TXT", "D:\\B.TXT"), 0);
  EXPECT_EQ(copy("C.TXT", "D:\\C.TXT"), 0);
  EXPECT_EQ(copy("D.TXT", "D:\\D.TXT"), 0);
  EXPECT_EQ(sim.speaker.beeps, 2);
  EXPECT_EQ(read_file(on_d("a.txt")), "old");
  for (const char* name : {"b.txt", "c.txt", "d.txt"}) EXPECT_EQ(read_file(on_d(name)), "new") << name;
}

TEST_F(CopyEngine, ATargetThatIsADirectoryFailsWithMinusSixAfterThePrompt) {
  put(on_c("a.txt"), "new");
  // `put` creates the missing parents, so a.txt on D becomes a directory with a file in it.
  put(on_d("a.txt/inside.txt"), "kept");
  // Both answers must end in the same failure: r compares dates, but a directory may not turn that
  // into a quiet skip.
  for (const char answer : {'1', 'r'}) {
    SCOPED_TRACE(answer);
    overwrite_choice() = 'W';
    sim.keys.push(key::letter(answer));
    const int beeps = sim.speaker.beeps;
    EXPECT_EQ(copy("A.TXT", "D:\\A.TXT"), copy_target_failed);
    EXPECT_EQ(sim.speaker.beeps - beeps, 1);
    EXPECT_EQ(read_file(on_d("a.txt/inside.txt")), "kept");
  }
}

TEST_F(CopyEngine, AnEmptySourceGivesAnEmptyTargetWithTheSourcesDateAndTime) {
  // With no data to write, the target must still be created and stamped.
  stamp(put(on_c("empty.dat"), ""), 2003, 7, 4, 9, 30);
  EXPECT_EQ(copy("EMPTY.DAT", "D:\\EMPTY.DAT"), 0);
  ASSERT_TRUE(fs::exists(on_d("empty.dat")));
  EXPECT_EQ(fs::file_size(on_d("empty.dat")), 0u);
  EXPECT_EQ(mtime(on_d("empty.dat")), local_time(2003, 7, 4, 9, 30));
}

TEST_F(CopyEngine, TheCopyingLineNamesTheFileAndASkipShowsForOneSecond) {
  put(on_c("a.txt"), "new");
  EXPECT_EQ(copy("A.TXT", "D:\\A.TXT"), 0);
  EXPECT_EQ(path_line(), " Copying:         A.TXT    Esc to abort       ");
  EXPECT_FALSE(sim.machine.video.cursor_on_screen());

  // The first copy left a target on D, so this choice now skips without a prompt.
  overwrite_choice() = 'A';
  const std::uint64_t before = sim.clock.ms;
  EXPECT_EQ(copy("A.TXT", "D:\\A.TXT"), 0);
  EXPECT_FALSE(last.written);
  EXPECT_EQ(path_line(), " Skipping:        A.TXT    Esc to abort       ");
  EXPECT_EQ(sim.clock.ms - before, 1000u);
}

TEST_F(CopyEngine, TheResultsOfFilesThatCannotBeOpenedOrCreated) {
  put(on_c("a.txt"), "data");
  put(on_d("ro.txt"), "old");
  // The host mode alone makes the target read-only; the answer 1 gets past the prompt, so the
  // failure comes from opening the target and not from a skip.
  fs::permissions(on_d("ro.txt"), fs::perms(0444));
  struct Case {
    const char* what;
    const char* source;
    const char* target;
    const char* answers;
    int result;
    int last_error;
  };
  const Case cases[] = {
      {"no such source", "NONE.TXT", "D:\\NONE.TXT", "", copy_source_failed, platform::dos_file_not_found},
      {"no such target directory", "A.TXT", "D:\\NOWHERE\\A.TXT", "", copy_target_failed,
       platform::dos_path_not_found},
      {"a read-only target", "A.TXT", "D:\\RO.TXT", "1", copy_target_failed, platform::dos_access_denied},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Set anew for each case, because an answer stays behind as the choice.
    overwrite_choice() = 'W';
    sim.keys.push_text(c.answers);
    EXPECT_EQ(copy(c.source, c.target), c.result);
    EXPECT_EQ(sim.machine.runtime.last_error(), c.last_error);
  }
  EXPECT_EQ(read_file(on_d("ro.txt")), "old");
  EXPECT_FALSE(fs::exists(on_d("nowhere")));
  EXPECT_FALSE(fs::exists(on_d("none.txt")));
}

TEST_F(CopyEngine, LongNamesAndExecuteBitsSurviveAndTheCopyIsAPlainNewFile) {
  const std::string long_name = "Quarterly Report.txt";
  put(on_c(long_name), "long");
  put(on_c("run.sh"), "#!/bin/sh\n");
  fs::permissions(on_c("run.sh"), fs::perms(0755));
  put(on_c("plain.txt"), "plain");
  fs::permissions(on_c("plain.txt"), fs::perms(0444));
  auto& dos = sim.machine.dos;
  // Without extended attributes on the drive this step is left out, and the host mode 0444 alone
  // makes the source read-only.
  if (drive_keeps_xattrs()) {
    ASSERT_TRUE(dos.set_attributes("C:\\PLAIN.TXT", 0x01 | 0x02 | 0x04));
  }
  const std::string alias = alias_of(long_name);

  EXPECT_EQ(copy(alias.c_str(), ("D:\\" + alias).c_str()), 0);
  EXPECT_EQ(read_file(on_d(long_name)), "long") << "the long host name stays";
  EXPECT_EQ(copy("RUN.SH", "D:\\RUN.SH"), 0);
  // Shifting right by two lays each read bit over the execute bit of the same class: 0750 gives
  // 0110. The check therefore holds under any umask.
  EXPECT_EQ(mode(on_d("run.sh")) & 0111, mode(on_d("run.sh")) >> 2 & 0111) << "executable where readable";
  // Rules out the case where both sides above are zero.
  EXPECT_NE(mode(on_d("run.sh")) & 0100, 0u);
  EXPECT_EQ(copy("PLAIN.TXT", "D:\\PLAIN.TXT"), 0);
  EXPECT_EQ(mode(on_d("plain.txt")) & 0111, 0u);
  EXPECT_NE(mode(on_d("plain.txt")) & 0200, 0u) << "not read-only";
  std::uint8_t attrs = 0;
  ASSERT_TRUE(dos.get_attributes("D:\\PLAIN.TXT", attrs));
  EXPECT_EQ(attrs, platform::attr_archive);

  // An existing target is replaced by a new file with the mode a copy gives: its
  // own mode goes with its old data.
  put(on_d("kept.sh"), "old");
  fs::permissions(on_d("kept.sh"), fs::perms(0600));
  put(on_c("kept.sh"), "new");
  fs::permissions(on_c("kept.sh"), fs::perms(0755));
  overwrite_choice() = 'O';
  EXPECT_EQ(copy("KEPT.SH", "D:\\KEPT.SH"), 0);
  EXPECT_EQ(read_file(on_d("kept.sh")), "new");
  // Both sources have mode 0755, so equal modes show that the target's old 0600 is gone, whatever
  // the umask is.
  EXPECT_EQ(mode(on_d("kept.sh")), mode(on_d("run.sh")));
}

}  // namespace
}  // namespace corvina::test
