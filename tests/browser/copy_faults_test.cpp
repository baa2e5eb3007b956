// What a copy or move leaves when the disk fails it: every row of the matrix checks
// the source, the target and the listing afterwards. It runs on the simulated disks
// (real temporary folders with faults injected) and once more with drive D on a real
// tmpfs of 1 MiB, which fills for real, where the tests may mount one.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/browser/file_command_fixture.h"

namespace corvina::test {
namespace {

namespace fs = std::filesystem;

enum class DiskKind { simulated, real_tmpfs };

// The copied file and the room a full disk leaves for it: on the simulated disk the
// file spans several of the host's large writes; on the tmpfs it fits only when the
// disk is empty.
constexpr std::size_t simulated_size = (3u << 20) + 1000;
constexpr std::size_t tmpfs_size = 600 * 1024;

struct CopyFaults : FileCommandFixture, ::testing::WithParamInterface<DiskKind> {
  CopyFaults() : FileCommandFixture(with_drives("CD")) {}

  void SetUp() override {
    if (GetParam() == DiskKind::real_tmpfs) {
      if (::geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
      if (::mount("tmpfs", on('D', "").c_str(), "tmpfs", 0, "size=1m") != 0) {
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
      }
      mounted_ = true;
    }
  }
  void TearDown() override {
    if (mounted_) ::umount2(on('D', "").c_str(), MNT_DETACH);
  }

  bool real() const { return GetParam() == DiskKind::real_tmpfs; }
  std::size_t size() const { return real() ? tmpfs_size : simulated_size; }
  std::string source_text() const {
    std::string text(size(), '\0');
    for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i * 7 % 26);
    return text;
  }

  // The disk fills when `room` bytes are left of the copy; `free_space` gives the
  // room back.
  void fill_disk(std::size_t room) {
    if (!real()) {
      sim.fs.fill_after(static_cast<long long>(room));
      return;
    }
    // tmpfs counts whole pages of 4 KiB.
    const std::size_t pages_left = room / 4096;
    const std::size_t filler = (256 - pages_left) * 4096;
    std::ofstream(on('D', "filler"), std::ios::binary) << std::string(filler, 'f');
  }
  void free_space() {
    if (!real()) sim.fs.fill_after(-1);
    fs::remove(on('D', "filler"));
  }

  // An existing target as a user has it: its own bytes, date and mode, and a second
  // name (a hard link) that must keep the old data whatever happens.
  void old_target() {
    std::ofstream(on('D', "a.txt"), std::ios::binary) << "old";
    fs::permissions(on('D', "a.txt"), fs::perms(0640));
    const struct timespec times[2] = {{0, UTIME_OMIT}, {old_time, 123456789}};
    ::utimensat(AT_FDCWD, on('D', "a.txt").c_str(), times, 0);
    fs::create_hard_link(on('D', "a.txt"), on('D', "second.txt"));
  }
  static constexpr std::time_t old_time = 1'000'000'000;

  void reset_disks() {
    sim.fs.clear();
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(on('D', ""))) fs::remove_all(entry.path(), ec);
    fs::permissions(on_c(""), fs::perms(0755));
    if (fs::exists(on_c("a.txt"))) fs::permissions(on_c("a.txt"), fs::perms(0644));
    std::ofstream(on_c("a.txt"), std::ios::binary) << source_text();
  }

 private:
  bool mounted_ = false;
};

// old: the read-only target of "old"; old_kept: old_target() as it was, its second
// name too; replaced: the copy under the old name, the second name still the old data.
// link_kept: the link another program put there, and the file it names, untouched.
enum class TargetAfter { none, whole, old, old_kept, replaced, link_kept };

struct FaultRow {
  const char* what;
  bool move;
  std::function<void()> setup;
  const char* target_typed;
  std::vector<std::string> answers;  // one per dialog, in order
  std::function<void()> at_first_dialog;
  const char* dialog_text;
  TargetAfter target;
  bool source_kept;
  bool row_marked;  // else the row is unmarked (copy) or gone (move)
};

TEST_P(CopyFaults, EachFaultLeavesTheSourceTheTargetAndTheListingSound) {
  const std::size_t n = size();
  const std::vector<FaultRow> rows = {
      {"disk full in the middle, Abort", false, [this, n] { fill_disk(n / 2); }, "D:\\", {"a"}, {},
       "Disk full - insert new", TargetAfter::none, true, true},
      {"disk full, space freed, Continue", false, [this, n] { fill_disk(n / 2); }, "D:\\", {"c"},
       [this] { free_space(); }, "disk in drive.", TargetAfter::whole, true, false},
      {"disk full on the last piece, Abort", false, [this, n] { fill_disk(n - 5000); }, "D:\\", {"a"},
       {}, "Disk full - insert new", TargetAfter::none, true, true},
      {"a read error", false, [this] { sim.fs.fail_read(real() ? 1 : 2); }, "D:\\", {"a"}, {}, "Read fault",
       TargetAfter::none, true, true},
      {"a write error, Continue", false, [this] { sim.fs.fail_write(1); }, "D:\\", {"c"}, {},
       "Write fault", TargetAfter::none, true, true},
      {"a write-protected disk", false, [this] { sim.fs.set_read_only(on('D', "").string()); },
       "D:\\", {"a"}, {}, "Disk write protected", TargetAfter::none, true, true},
      {"a target folder that is not there", false, {}, "D:\\NOWHERE", {"a"}, {}, "Path not found",
       TargetAfter::none, true, true},
      {"a read-only target", false,
       [this] {
         std::ofstream(on('D', "a.txt")) << "old";
         fs::permissions(on('D', "a.txt"), fs::perms(0444));
       },
       "D:\\", {"1", "a"}, {}, "Access denied", TargetAfter::old, true, true},
      {"a vanished drive", false, [this] { sim.fs.vanish(sim.drive_dir('D').string()); }, "D:\\", {"a"}, {},
       "Drive not ready", TargetAfter::none, true, true},
      {"a close that fails", false, [this] { sim.fs.fail_close(EIO); }, "D:\\", {"a"}, {},
       "Write fault", TargetAfter::none, true, true},
      {"a move whose source cannot be removed", true,
       [this] { fs::permissions(on_c("a.txt"), fs::perms(0444)); }, "D:\\", {"x"}, {},
       "Access denied", TargetAfter::whole, true, true},
      {"a move whose copy cannot be flushed", true,
       [this] {
         sim.fs.fail_rename(EXDEV);
         sim.fs.fail_sync(EIO);
       },
       "D:\\", {"a"}, {}, "Write fault", TargetAfter::none, true, true},
      {"a move to another disk", true, [this] { sim.fs.fail_rename(EXDEV); }, "D:\\", {}, {}, nullptr,
       TargetAfter::whole, false, false},
      // An existing target is replaced in one step or not at all.
      {"disk full over an existing target, Abort", false,
       [this, n] {
         old_target();
         fill_disk(n / 2);
       },
       "D:\\", {"1", "a"}, {}, "Disk full - insert new", TargetAfter::old_kept, true, true},
      {"a move over an existing target on another disk meets a full disk, Abort", true,
       [this, n] {
         old_target();
         sim.fs.fail_rename(EXDEV);
         fill_disk(n / 2);
       },
       "D:\\", {"1", "a"}, {}, "Disk full - insert new", TargetAfter::old_kept, true, true},
      {"a write error over an existing target, Continue", false,
       [this] {
         old_target();
         sim.fs.fail_write(1);
       },
       "D:\\", {"1", "c"}, {}, "Write fault", TargetAfter::old_kept, true, true},
      {"a close that fails over an existing target", false,
       [this] {
         old_target();
         sim.fs.fail_close(EIO);
       },
       "D:\\", {"1", "a"}, {}, "Write fault", TargetAfter::old_kept, true, true},
      {"the new file cannot take the target's name", false,
       [this] {
         old_target();
         sim.fs.fail_rename(EIO);
       },
       "D:\\", {"1", "a"}, {}, "Write fault", TargetAfter::old_kept, true, true},
      {"an existing target skipped", false, [this] { old_target(); }, "D:\\", {"s"}, {}, "Target file exists",
       TargetAfter::old_kept, true, true},
      // The real error when another program acts in the middle of a file.
      {"a move whose source another program replaced during the copy", true,
       [this] {
         sim.fs.fail_rename(EXDEV);
         sim.fs.before_open([this](const std::string& path, int) {
           if (path.find(".corvina-") == std::string::npos) return;
           // As an editor saves: the same text in a new file under the old name.
           std::ofstream(on_c("a.new"), std::ios::binary) << source_text();
           fs::rename(on_c("a.new"), on_c("a.txt"));
         });
       },
       "D:\\", {"x"}, {}, "File not found", TargetAfter::whole, true, true},
      {"an overwrite whose target another program swapped for a link", false,
       [this] {
         old_target();
         std::ofstream(on('D', "elsewhere.txt")) << "elsewhere";
         sim.fs.before_open([this](const std::string& path, int) {
           if (path.find(".corvina-") == std::string::npos) return;
           fs::remove(on('D', "a.txt"));
           fs::create_symlink(on('D', "elsewhere.txt"), on('D', "a.txt"));
         });
       },
       "D:\\", {"1", "a"}, {}, "File not found", TargetAfter::link_kept, true, true},
      {"an existing target overwritten", false, [this] { old_target(); }, "D:\\", {"1"}, {}, "Target file exists",
       TargetAfter::replaced, true, false},
      {"an existing target overwritten by a move from another disk", true,
       [this] {
         old_target();
         sim.fs.fail_rename(EXDEV);
       },
       "D:\\", {"1"}, {}, "Target file exists", TargetAfter::replaced, false, false},
  };
  for (const FaultRow& row : rows) {
    SCOPED_TRACE(row.what);
    reset_disks();
    if (row.setup) row.setup();
    // Sorted by name: drives A, C and D, then A.TXT under the bar, nothing marked.
    type({key::f9, key::down, key::down, key::down, row.move ? key::ctrl_o : key::ctrl_c});
    type_text(row.target_typed);
    type({key::enter});
    std::vector<std::string> dialogs;
    for (std::size_t i = 0; i < row.answers.size(); ++i) {
      then([this, &dialogs, &row, i] {
        dialogs.push_back(sim.screen());
        if (i == 0 && row.at_first_dialog) row.at_first_dialog();
      });
      type_text(row.answers[i]);
    }
    browse_until_waiting();
    sim.fs.clear();

    if (row.dialog_text != nullptr) {
      bool shown = false;
      for (const std::string& screen : dialogs) shown = shown || screen.find(row.dialog_text) != std::string::npos;
      EXPECT_TRUE(shown) << row.dialog_text << "\n" << (dialogs.empty() ? sim.screen() : dialogs.back());
    }
    EXPECT_EQ(fs::exists(on_c("a.txt")), row.source_kept);
    if (row.source_kept) {
      EXPECT_TRUE(read_file(on_c("a.txt")) == source_text()) << "the source is whole";
    }
    switch (row.target) {
      case TargetAfter::none: EXPECT_FALSE(fs::exists(on('D', "a.txt"))) << "no partial target"; break;
      case TargetAfter::whole: EXPECT_TRUE(read_file(on('D', "a.txt")) == source_text()); break;
      case TargetAfter::old: EXPECT_EQ(read_file(on('D', "a.txt")), "old"); break;
      case TargetAfter::old_kept: {
        EXPECT_EQ(read_file(on('D', "a.txt")), "old");
        struct stat st {};
        if (::stat(on('D', "a.txt").c_str(), &st) != 0) {
          ADD_FAILURE() << "the old target is gone";
          break;
        }
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        EXPECT_EQ(st.st_mtim.tv_sec, old_time);
        EXPECT_EQ(st.st_mtim.tv_nsec, 123456789);
        EXPECT_EQ(st.st_nlink, 2u) << "still the file of both names";
        break;
      }
      case TargetAfter::link_kept:
        EXPECT_TRUE(fs::is_symlink(on('D', "a.txt")));
        EXPECT_EQ(read_file(on('D', "elsewhere.txt")), "elsewhere");
        break;
      case TargetAfter::replaced:
        EXPECT_TRUE(read_file(on('D', "a.txt")) == source_text());
        EXPECT_EQ(read_file(on('D', "second.txt")), "old") << "the other name keeps the old data";
        break;
    }
    // Nothing is left under a temporary name.
    for (const auto& entry : fs::directory_iterator(on('D', ""))) {
      EXPECT_NE(entry.path().filename().string().rfind(".corvina-", 0), 0u) << entry.path();
    }
    EXPECT_FALSE(fs::exists(on('D', "nowhere")));
    EXPECT_EQ(marked_names(), row.row_marked ? std::vector<std::string>{"A        TXT"} : std::vector<std::string>{});
    EXPECT_EQ(window_names().back() == "A        TXT", row.source_kept);
    EXPECT_TRUE(no_row_flagged());
  }
}

INSTANTIATE_TEST_SUITE_P(Disks, CopyFaults, ::testing::Values(DiskKind::simulated, DiskKind::real_tmpfs),
                         [](const ::testing::TestParamInfo<DiskKind>& info) {
                           return info.param == DiskKind::simulated ? std::string("Simulated") : std::string("RealTmpfs");
                         });

}  // namespace
}  // namespace corvina::test
