// How far a long copy is: a percentage at the right end of the path line, after the
// first second, at most ten times a second, and nothing else on the screen changes.
#include <string>
#include <vector>

#include "fileops/copy_progress.h"
#include "tests/fileops/fileops_fixture.h"
#include "tests/support/keys.h"
#include "tests/support/screen_text.h"

namespace corvina::test {
namespace {

struct CopyProgress : FileOpsFixture {
  struct Frame {
    std::uint64_t ms;
    std::vector<std::uint8_t> screen;
  };
  std::vector<Frame> frames;  // the screen at every reading of the clock

  void watch(std::uint64_t slow_ms, std::uint64_t fast_ms) {
    sim.clock.on_reading = [this, slow_ms, fast_ms] {
      frames.push_back({sim.clock.ms, screen_snapshot(sim.machine.video)});
      sim.clock.ms += sim.clock.ms < 2000 ? slow_ms : fast_ms;
    };
  }
  // The text in the four columns at the right end of the path line.
  static std::string corner(const std::vector<std::uint8_t>& screen) {
    std::string text;
    for (int column = 44; column <= 47; ++column) text += static_cast<char>(screen[((7 - 1) * 80 + column - 1) * 2]);
    return text;
  }
};

TEST_F(CopyProgress, ALongCopyShowsHowFarItIsInTheFreeColumnsOfThePathLine) {
  put(on_c("big.dat"), std::string(40u << 20, 'x'));
  fill_patterned_screen(sim.machine.video, 0x10);
  watch(400, 25);
  const std::uint64_t start = sim.clock.ms;
  ASSERT_EQ(copy("BIG.DAT", "D:\\BIG.DAT"), 0);
  sim.clock.on_reading = nullptr;
  ASSERT_EQ(fs::file_size(on_d("big.dat")), 40u << 20);

  // The first frame shows the Copying line; from then on only the corner changes.
  ASSERT_GT(frames.size(), 10u);
  const std::vector<std::uint8_t> first = frames.front().screen;
  std::vector<std::uint64_t> changes;
  std::string shown = corner(first);
  EXPECT_EQ(shown, "    ");
  for (const Frame& f : frames) {
    for (std::size_t i = 0; i < f.screen.size(); i += 2) {
      const int row = static_cast<int>(i / 2 / 80) + 1;
      const int column = static_cast<int>(i / 2 % 80) + 1;
      if (row == 7 && column >= 44 && column <= 47) continue;
      ASSERT_EQ(f.screen[i], first[i]) << "row " << row << ", column " << column;
      ASSERT_EQ(f.screen[i + 1], first[i + 1]) << "row " << row << ", column " << column;
    }
    if (corner(f.screen) != shown) {
      shown = corner(f.screen);
      changes.push_back(f.ms);
      EXPECT_EQ(shown.back(), '%') << shown;
    }
  }
  ASSERT_GE(changes.size(), 2u);
  EXPECT_GE(changes.front() - start, corvina::CopyProgress::quiet_ms);
  for (std::size_t i = 1; i < changes.size(); ++i) EXPECT_GE(changes[i] - changes[i - 1], corvina::CopyProgress::interval_ms);
  EXPECT_EQ(sim.machine.video.page(0)[((7 - 1) * 80 + 44 - 1) * 2 + 1], colors.path_color);
}

TEST_F(CopyProgress, ACopyDoneWithinASecondShowsNone) {
  put(on_c("big.dat"), std::string(4u << 20, 'x'));
  watch(100, 100);
  ASSERT_EQ(copy("BIG.DAT", "D:\\BIG.DAT"), 0);
  sim.clock.on_reading = nullptr;
  EXPECT_EQ(path_line(), " Copying:       BIG.DAT    Esc to abort       ");
}

TEST_F(CopyProgress, EscInsideALongCopyStopsThatFileAndKeepsAnOldTarget) {
  put(on_c("big.dat"), std::string(40u << 20, 'x'));
  for (const bool old_target : {false, true}) {
    SCOPED_TRACE(old_target ? "over an old target" : "a new target");
    if (old_target) put(on_d("big.dat"), "old");
    overwrite_choice() = 'O';
    sim.clock.ms = 0;
    watch(400, 25);
    sim.keys.push(key::esc, 0, true);
    const int result = copy("BIG.DAT", "D:\\BIG.DAT");
    sim.clock.on_reading = nullptr;
    EXPECT_EQ(result, copy_stopped);
    EXPECT_EQ(sim.keys.remaining(), 0u) << "the Esc was taken";
    // Taken once the percentage showed, not before.
    EXPECT_EQ(corner(screen_snapshot(sim.machine.video)).back(), '%');
    if (old_target) {
      EXPECT_EQ(read_file(on_d("big.dat")), "old");
    } else {
      EXPECT_FALSE(fs::exists(on_d("big.dat")));
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(sim.drive_dir('D')), fs::directory_iterator()),
              old_target ? 1 : 0)
        << "no temporary file left";
    frames.clear();
  }
}

}  // namespace
}  // namespace corvina::test
