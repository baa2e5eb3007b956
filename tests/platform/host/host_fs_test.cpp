// The HostFs seam: the POSIX calls as the DOS services rely on them, and the
// faults that FaultFs injects.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/host/posix_fs.h"
#include "platform/sim/fault_fs.h"
#include "platform/sim/temp_folder.h"

namespace corvina::platform {
namespace {

namespace fs = std::filesystem;

// Runs the POSIX-backed file calls on real files in a temporary folder, then repeats such calls
// through a wrapper that injects faults. Calls return zero or a count on success and a negative
// errno on failure, so the expectations compare results directly. The fault tests arm a fault,
// make the calls and compare results. An armed fault stays until clear(), which is why tests call
// it before moving to another kind. Setup goes around the wrapper, so armed faults do not disturb
// it.
class HostFsTest : public ::testing::Test {
 protected:
  sim::TempFolder temp{"corvina-hostfs"};
  std::string path(const std::string& name) const { return dir + "/" + name; }
  // The temporary stream closes at the end of the statement, so the content is on disk before the
  // next call looks at it. An existing file is truncated.
  void make(const std::string& name, const std::string& content = "") { std::ofstream(path(name)) << content; }

  // Initialisation follows declaration order: dir reads temp and faults is built on posix, so each
  // must stay below what it uses.
  std::string dir = temp.path().string();
  PosixFs posix;
  sim::FaultFs faults{posix};
};

TEST_F(HostFsTest, ListingsGiveNamesAndTypesOnly) {
  make("a.txt", "12345");
  fs::create_directory(path("sub"));
  fs::create_symlink("nowhere", path("dangling"));
  std::map<std::string, std::uint8_t> seen;
  ASSERT_EQ(posix.list_directory(dir, [&](const HostDirEntry& entry) {
    seen[std::string(entry.name)] = entry.type;
    return true;
  }), 0);
  ASSERT_EQ(seen.size(), 3u);  // no "." or ".."
  // A file system that keeps no types in its directories says DT_UNKNOWN.
  auto is = [&](const char* name, std::uint8_t type) { return seen[name] == type || seen[name] == DT_UNKNOWN; };
  EXPECT_TRUE(is("a.txt", DT_REG));
  EXPECT_TRUE(is("sub", DT_DIR));
  EXPECT_TRUE(is("dangling", DT_LNK));

  int visits = 0;
  // The visitor returns true at visit 1 and false at visit 2, with three entries present. Stopping
  // early still counts as success, hence 0.
  EXPECT_EQ(posix.list_directory(dir, [&](const HostDirEntry&) { return ++visits < 2; }), 0);
  EXPECT_EQ(visits, 2);  // the visitor ended it
  EXPECT_EQ(posix.list_directory(path("none"), [](const HostDirEntry&) { return true; }), -ENOENT);
}

TEST_F(HostFsTest, RenameWithoutReplaceRefusesAnExistingTarget) {
  make("from", "f");
  make("to", "t");
  EXPECT_EQ(posix.rename(path("from"), path("to"), false), -EEXIST);
  EXPECT_TRUE(fs::exists(path("from")));
  EXPECT_EQ(posix.rename(path("from"), path("new"), false), 0);
  // "new" carries the "f" that began in "from", so reading "f" from "to" shows that its old "t"
  // was replaced.
  EXPECT_EQ(posix.rename(path("new"), path("to"), true), 0);
  std::string text;
  std::getline(std::ifstream(path("to")), text);
  EXPECT_EQ(text, "f");
}

TEST_F(HostFsTest, ExtendedAttributesOfAnyLength) {
  make("f");
  std::string value;
  EXPECT_EQ(posix.getxattr(path("f"), "user.DOSATTRIB", value), -ENODATA);
  // Far longer than a usual attribute, so the result string has to grow to fit. The call returns
  // the value's length, here 1000.
  const std::string long_value(1000, 'v');
  ASSERT_EQ(posix.setxattr(path("f"), "user.test", long_value), 0);
  EXPECT_EQ(posix.getxattr(path("f"), "user.test", value), 1000);
  EXPECT_EQ(value, long_value);
  const int fd = posix.open(path("f"), O_RDONLY);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(posix.fsetxattr(fd, "user.DOSATTRIB", "0x20"), 0);
  EXPECT_EQ(posix.fgetxattr(fd, "user.DOSATTRIB", value), 4);
  EXPECT_EQ(value, "0x20");
  posix.close(fd);
}

TEST_F(HostFsTest, PathFaultsHoldForAPrefixAndWhatLiesBelowIt) {
  fs::create_directories(path("C/sub"));
  fs::create_directories(path("CD"));
  // The prefix matches whole path components: "CD" starts with the same letters as "C" but must
  // not inherit its fault.
  faults.fail_paths(path("C"), ENOMEDIUM);
  faults.set_read_only(path("CD"));
  struct stat st;
  struct Case {
    std::string path;
    int stat_result;
    int mkdir_result;
  };
  // Each path is stat'ed before mkdir, so "other" is still absent at its stat and then gets
  // created. "CD" exists, yet mkdir answers -EROFS and not -EEXIST: the read-only fault comes
  // first.
  const Case cases[] = {
      {path("C"), -ENOMEDIUM, -ENOMEDIUM},
      {path("C/sub"), -ENOMEDIUM, -ENOMEDIUM},
      {path("CD"), 0, -EROFS},
      {path("CD/new"), -ENOENT, -EROFS},
      {path("other"), -ENOENT, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(faults.stat(c.path, st), c.stat_result) << c.path;
    EXPECT_EQ(faults.mkdir(c.path), c.mkdir_result) << c.path;
  }
  faults.clear();
  EXPECT_EQ(faults.stat(path("C/sub"), st), 0);
}

TEST_F(HostFsTest, ReadAndWriteFaultsCountCallsAndTheDiskFills) {
  make("f", "abcdef");
  const int fd = faults.open(path("f"), O_RDWR);
  char buffer[8];
  // Starting with the second read, two reads fail: call 1 succeeds, 2 and 3 give -EIO, 4 succeeds.
  // Failed calls are counted too, so reads ends at 4.
  faults.fail_read(2, EIO, 2);
  EXPECT_EQ(faults.read(fd, buffer, 1), 1);
  EXPECT_EQ(faults.read(fd, buffer, 1), -EIO);
  EXPECT_EQ(faults.read(fd, buffer, 1), -EIO);
  EXPECT_EQ(faults.read(fd, buffer, 1), 1);
  EXPECT_EQ(faults.reads, 4);
  // Room for five bytes: the first write takes 3, the second is cut short to the 2 left, and the
  // third finds none and fails.
  faults.fill_after(5);
  EXPECT_EQ(faults.write(fd, "123", 3), 3);
  EXPECT_EQ(faults.write(fd, "456", 3), 2);
  EXPECT_EQ(faults.write(fd, "789", 3), -ENOSPC);
  faults.clear();
  // Counting starts afresh: three writes came before, yet 1 means the next one. Without a third
  // argument a single call fails.
  faults.fail_write(1, EIO);
  EXPECT_EQ(faults.write(fd, "x", 1), -EIO);
  EXPECT_EQ(faults.write(fd, "x", 1), 1);
  faults.close(fd);
}

TEST_F(HostFsTest, NoRoomToCreateAndNoExtendedAttributes) {
  make("old");
  faults.fail_create();
  EXPECT_EQ(faults.open(path("new"), O_CREAT | O_WRONLY), -ENOSPC);
  const int fd = faults.open(path("old"), O_CREAT | O_WRONLY);  // exists: opens
  EXPECT_GE(fd, 0);
  faults.close(fd);
  EXPECT_EQ(faults.mkdir(path("dir")), -ENOSPC);
  faults.clear();
  faults.set_without_xattrs(true);
  std::string value;
  EXPECT_EQ(faults.setxattr(path("old"), "user.DOSATTRIB", "0x2"), -EOPNOTSUPP);
  EXPECT_EQ(faults.getxattr(path("old"), "user.DOSATTRIB", value), -EOPNOTSUPP);
}

TEST_F(HostFsTest, FixedDiskFiguresIgnoreTheHostDiskAndStillFill) {
  faults.fix_disk_figures({.block_size = 4096, .blocks = 1000, .free = 600});
  make("big", std::string(1 << 20, 'x'));  // the host disk changes; the drive does not
  struct statvfs vfs {};
  ASSERT_EQ(faults.statvfs(dir, vfs), 0);
  EXPECT_EQ(vfs.f_frsize, 4096u);
  EXPECT_EQ(vfs.f_blocks, 1000u);
  EXPECT_EQ(vfs.f_bfree, 600u);
  EXPECT_EQ(vfs.f_bavail, 600u);
  // The room left for writes now sets the free figure: 3 * 4096 bytes make 3 blocks in place of
  // 600. The reserved block lowers only f_bavail, to 2, and the total stays 1000.
  faults.fill_after(3 * 4096);
  faults.reserve_blocks(1);
  ASSERT_EQ(faults.statvfs(dir, vfs), 0);
  EXPECT_EQ(vfs.f_blocks, 1000u);
  EXPECT_EQ(vfs.f_bfree, 3u);
  EXPECT_EQ(vfs.f_bavail, 2u);
  faults.vanish(dir);
  EXPECT_EQ(faults.statvfs(dir, vfs), -ENOENT);
}

// A large directory's entries stat'ed in one batch (on several threads) give what
// stat_at and getxattr_at give one by one; what the batch left unread says so.
TEST_F(HostFsTest, ABatchOfEntriesGivesWhatTheCallsGiveOneByOne) {
  constexpr int files = 1600;  // enough for more than one thread
  const char* attr = "user.DOSATTRIB";
  std::vector<std::string> names;
  for (int i = 0; i < files; ++i) {
    names.push_back("file " + std::to_string(i));
    // Sizes run from 0 to 6 bytes, so facts stored under a neighbour's index show up as a wrong
    // size.
    make(names.back(), std::string(static_cast<std::size_t>(i % 7), 'x'));
    if (i % 300 == 3) {
      const int set = posix.setxattr(path(names.back()), attr, "0x22");
      if (set == -ENOTSUP) GTEST_SKIP() << "the file system keeps no user extended attributes";
      ASSERT_EQ(set, 0);
    }
  }
  // Must come before the odd names are inserted, while index 1200 still means "file 1200".
  ASSERT_EQ(posix.setxattr(path(names[1200]), attr, std::string(300, '7')), 0);  // longer than most
  fs::create_directory(path("sub"));
  fs::create_symlink("nowhere", path("dangling"));
  ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0644), 0);
  // Each name goes in at index 1000, pushing the earlier ones up, so they end as missing, fifo,
  // dangling, sub. Later files move up by four: index 1400 is then "file 1396".
  for (const char* odd : {"sub", "dangling", "fifo", "missing"}) names.insert(names.begin() + 1000, odd);

  const int dir_fd = posix.open(dir, O_RDONLY | O_DIRECTORY);
  ASSERT_GE(dir_fd, 0);
  // The views point into the strings of names, which must not change from here on.
  const std::vector<std::string_view> views(names.begin(), names.end());
  std::vector<HostEntryFacts> batch(names.size());
  posix.stat_entries(dir_fd, dir, views, attr, batch);
  for (std::size_t i = 0; i < names.size(); ++i) {
    struct stat st;
    const int stat_result = posix.stat_at(dir_fd, dir, names[i], st, true);
    ASSERT_EQ(batch[i].stat_result, stat_result) << names[i];
    // A missing entry has no facts to compare, and it does not stop the batch: the entries after
    // it are still checked.
    if (stat_result != 0) continue;
    EXPECT_EQ(batch[i].st.st_ino, st.st_ino) << names[i];
    EXPECT_EQ(batch[i].st.st_size, st.st_size) << names[i];
    EXPECT_EQ(batch[i].st.st_mode, st.st_mode) << names[i];
    std::string value;
    const long long attr_result = posix.getxattr_at(dir_fd, dir, names[i], attr, value);
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
      EXPECT_FALSE(batch[i].attr_read) << names[i];
    } else if (batch[i].attr_read) {
      EXPECT_EQ(batch[i].attr_result, attr_result) << names[i];
      // When the attribute could not be read, the batch must leave its value empty.
      EXPECT_EQ(batch[i].attr_value, attr_result >= 0 ? value : "") << names[i];
    } else {
      EXPECT_GT(attr_result, 256) << names[i] << ": only a long value is left to the caller";
    }
  }

  // A failure other than a missing entry stops the batch: what was not reached is
  // not passed off as read. The caller's own share holds the first entries.
  std::vector<std::string_view> failing = views;
  // Linux file names end at 255 bytes, so 300 makes the first entry fail with something other than
  // -ENOENT. The string must outlive the view stored in failing.
  const std::string too_long(300, 'n');
  failing[0] = too_long;
  std::vector<HostEntryFacts> stopped(failing.size());
  posix.stat_entries(dir_fd, dir, failing, attr, stopped);
  EXPECT_EQ(stopped[0].stat_result, -ENAMETOOLONG);
  // -EAGAIN marks an entry the batch never reached, so a caller can tell it from a real result.
  EXPECT_EQ(stopped[1].stat_result, -EAGAIN);
  EXPECT_FALSE(stopped[1].attr_read);

  // Through FaultFs the batch meets the same faults as the single calls.
  faults.fail_paths(path(names[1400]), EIO);
  faults.set_without_xattrs(true);
  std::vector<HostEntryFacts> faulted(names.size());
  faults.stat_entries(dir_fd, dir, views, attr, faulted);
  EXPECT_EQ(faulted[1400].stat_result, -EIO);
  EXPECT_EQ(faulted[3].stat_result, 0);
  // A refusal is an answer: the attribute counts as read, with the error as its result. "file 3"
  // does carry a value on disk, which the fault hides.
  EXPECT_TRUE(faulted[3].attr_read);
  EXPECT_EQ(faulted[3].attr_result, -EOPNOTSUPP);
  posix.close(dir_fd);
}

}  // namespace
}  // namespace corvina::platform
