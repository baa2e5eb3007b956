// Drives on file systems other than a local disk, on the simulated machine: files
// replaced under the same inode number, folders whose watches see nothing, a mount
// that goes away, dates and attributes the file system keeps or drops, names FAT
// refuses and a full disk that says EPERM.
#include <sys/stat.h>
#include <utime.h>

#include "platform/dos/fs_kinds.h"
#include "tests/platform/dos/dos_test_support.h"

namespace corvina::platform {
namespace {

using testing::CriticalLog;
namespace fs = testing::fs;

constexpr unsigned long msdos_type = 0x4D44;

int local_year(std::time_t when) {
  std::tm parts{};
  localtime_r(&when, &parts);
  return parts.tm_year + 1900;
}

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

class DosOtherFsTest : public testing::DosTest {
 protected:
  DosOtherFsTest() : DosTest(sim::SimOptions{"CD", {}, 3, 0}) {}
  std::string drive(char letter = 'C') const { return sim.drive_dir(letter).string(); }

  // Rewrites a host file in place: the same inode, as sshfs numbers a file replaced on
  // the server.
  void rewrite_in_place(const fs::path& path, std::string_view content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
  }
  static void set_mtime(const fs::path& path, std::time_t when) {
    const struct utimbuf times{when, when};
    ASSERT_EQ(::utime(path.c_str(), &times), 0);
  }
  static std::time_t mtime(const fs::path& path) {
    struct stat st;
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return st.st_mtime;
  }
};

TEST_F(DosOtherFsTest, AFileReplacedUnderTheSameInodeIsNotTheListedFile) {
  struct Case {
    const char* what;
    std::function<bool(Dos&)> call;
  };
  const std::vector<Case> cases = {
      {"delete", [](Dos& d) { return d.remove_file("STALE.TXT"); }},
      {"rename", [](Dos& d) { return d.rename("STALE.TXT", "OTHER.TXT"); }},
      {"move", [](Dos& d) { return d.move_file("STALE.TXT", "D:\\STALE.TXT", false); }},
      {"attributes", [](Dos& d) { return d.set_attributes("STALE.TXT", attr_hidden); }},
      {"open to copy", [](Dos& d) { return d.open("STALE.TXT", open_read) >= 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path file = make_file("stale.txt", "old!!");
    set_mtime(file, 1'600'000'000);
    find_one("STALE.TXT");
    // Another size, or the same size and another time.
    for (int variant = 0; variant < 2; ++variant) {
      struct stat before;
      ASSERT_EQ(::stat(file.c_str(), &before), 0);
      rewrite_in_place(file, variant == 0 ? "the new file of 46 bytes, written elsewhere!!" : "new!!");
      if (variant == 1) set_mtime(file, 1'600'000'100);
      struct stat after;
      ASSERT_EQ(::stat(file.c_str(), &after), 0);
      ASSERT_EQ(after.st_ino, before.st_ino);
      EXPECT_FALSE(c.call(dos));
      EXPECT_EQ(error(), dos_file_not_found);
      EXPECT_TRUE(fs::exists(file));
      EXPECT_FALSE(fs::exists(host("D/stale.txt")));
      find_one("STALE.TXT");  // listed again, it is the file shown
      if (variant == 0) {
        // the next variant starts from what is listed now
        set_mtime(file, 1'600'000'000);
        find_one("STALE.TXT");
      }
    }
    fs::remove(file);
  }
}

TEST_F(DosOtherFsTest, TheLayersOwnChangesLeaveTheRowTheFileShown) {
  make_file("own.txt", "abc");
  make_file("dir/inside.txt", "x");
  find_all("*.*");
  // Attributes, then a date, then a rename, then a delete, with no listing between.
  ASSERT_TRUE(dos.set_attributes("OWN.TXT", attr_read_only));
  ASSERT_TRUE(dos.set_attributes("OWN.TXT", 0));
  const int h = dos.open("OWN.TXT", open_read);
  ASSERT_GE(h, 0);
  ASSERT_TRUE(dos.set_file_time(h, 0x4A21, 0x6000));
  ASSERT_TRUE(dos.close(h));
  ASSERT_TRUE(dos.rename("OWN.TXT", "MINE.TXT"));
  EXPECT_TRUE(dos.remove_file("MINE.TXT")) << error();
  // A folder emptied through the layer still goes: its size and times follow its
  // contents.
  find_all("DIR\\*.*");
  ASSERT_TRUE(dos.remove_file("DIR\\INSIDE.TXT"));
  EXPECT_TRUE(dos.remove_directory("DIR")) << error();
}

TEST_F(DosOtherFsTest, OnAMountWithoutTrustworthyWatchesEverySearchReadsTheFolder) {
  make_file("one.txt");
  // Watches that report nothing: the changes happen on a server.
  sim.fs.set_silent_watches(true);
  find_all("*.*");
  const int listed = sim.fs.listings;
  find_all("*.*");
  EXPECT_EQ(sim.fs.listings, listed) << "a local disk's folder comes from its table";

  // Drive D is a FUSE mount: a server adds a file without the folder's times
  // changing here.
  sim.fs.set_fs_type(drive('D'), fuse_magic);
  make_file("one.txt", {}, 'D');
  find_all("D:\\*.*");
  struct stat before;
  ASSERT_EQ(::stat(drive('D').c_str(), &before), 0);
  make_file("two.txt", {}, 'D');
  const struct timespec keep[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, drive('D').c_str(), keep, 0), 0);
  const int before_f10 = sim.fs.listings;
  EXPECT_EQ(find_all("D:\\*.*"), (std::vector<std::string>{"ONE.TXT", "TWO.TXT"}));
  EXPECT_GT(sim.fs.listings, before_f10);
  sim.fs.clear();
}

TEST_F(DosOtherFsTest, AFolderWhoseMountChangedIsReadAgain) {
  make_file("old.txt");
  sim.fs.set_silent_watches(true);
  sim.fs.set_device(drive(), 0x7001);
  EXPECT_EQ(find_all("*.*"), std::vector<std::string>{"OLD.TXT"});
  // Another medium mounted at the same place: its folder is another directory.
  fs::remove(host("old.txt"));
  make_file("new.txt");
  sim.fs.set_device(drive(), 0x7002);
  EXPECT_EQ(find_all("*.*"), std::vector<std::string>{"NEW.TXT"});
  EXPECT_TRUE(CriticalLog::seen.empty());
}

TEST_F(DosOtherFsTest, AMountThatWentAwayIsDriveNotReadyAndNothingLandsBeneath) {
  make_file("kept.txt", "on the mount");
  sim.fs.set_device(drive(), 0x7001);  // drive C is a mount point when first used
  EXPECT_EQ(find_all("*.*"), std::vector<std::string>{"KEPT.TXT"});
  sim.fs.set_device(drive(), 0);  // unmounted: the bare folder beneath shows
  CriticalLog::answer = CriticalAction::fail;
  FindData dta;
  EXPECT_FALSE(dos.find_first("*.*", 0x37, dta));
  EXPECT_EQ(error(), dos_drive_not_ready);
  EXPECT_LT(dos.create("COPY.TXT", 0), 0);
  EXPECT_EQ(error(), dos_drive_not_ready);
  EXPECT_FALSE(dos.make_directory("NEWDIR"));
  EXPECT_FALSE(fs::exists(host("copy.txt")));
  EXPECT_FALSE(fs::exists(host("newdir")));
  ASSERT_EQ(CriticalLog::seen.size(), 3u);
  EXPECT_EQ(CriticalLog::seen[0].error, dos_drive_not_ready);
  EXPECT_TRUE(CriticalLog::seen[1].writing);
  // Retry once the medium is back: the call goes on.
  CriticalLog::reset();
  dos.set_critical_vector(&CriticalLog::handler);
  CriticalLog::retries = 1;
  CriticalLog::before_retry = [&] { sim.fs.set_device(drive(), 0x7003); };
  EXPECT_EQ(find_all("*.*"), std::vector<std::string>{"KEPT.TXT"});
  EXPECT_EQ(CriticalLog::seen.size(), 1u);
}

TEST_F(DosOtherFsTest, AnUnreachableMediumIsDriveNotReady) {
  make_file("file.txt");
  for (int error_number : {ENOTCONN, ESTALE, EHOSTDOWN, ENODEV, EIO}) {
    SCOPED_TRACE(error_number);
    CriticalLog::reset();
    dos.set_critical_vector(&CriticalLog::handler);
    sim.fs.fail_paths(drive(), error_number);
    EXPECT_FALSE(dos.remove_file("FILE.TXT"));
    EXPECT_EQ(error(), dos_drive_not_ready);
    ASSERT_FALSE(CriticalLog::seen.empty());
    EXPECT_EQ(CriticalLog::seen.back().error, dos_drive_not_ready);
    sim.fs.clear();
  }
  EXPECT_TRUE(fs::exists(host("file.txt")));
}

TEST_F(DosOtherFsTest, ADateIsSetWithBothTimesAndADateNotKeptFails) {
  const fs::path file = make_file("dated.txt", "x");
  set_mtime(file, 1'600'000'000);
  auto stamp = [&](std::uint16_t date, std::uint16_t time) {
    const int h = dos.open("DATED.TXT", open_read);
    EXPECT_GE(h, 0);
    EXPECT_TRUE(dos.set_file_time(h, date, time));
    return dos.close(h);
  };
  // A file system that ignores a date set with the access time left out.
  sim.fs.ignore_omitted_times(true);
  EXPECT_TRUE(stamp(0x5ACF, 0x6000));  // 15 June 2025, 12:00
  EXPECT_EQ(find_one("DATED.TXT").date, 0x5ACF);
  // One that keeps no date at all: the date is not reported as set.
  find_one("DATED.TXT");
  sim.fs.ignore_omitted_times(true, true);
  EXPECT_FALSE(stamp(0x4A21, 0x6000));
  EXPECT_EQ(error(), dos_access_denied);
  EXPECT_EQ(local_year(mtime(file)), 2025);
}

TEST_F(DosOtherFsTest, OnFatTheAttributesAreTheDirectoryEntrysByte) {
  make_file("file.txt");
  fs::create_directories(host("folder"));
  sim.fs.set_fs_type(drive(), msdos_type);
  sim.fs.keep_fat_bytes(drive());
  sim.fs.set_without_xattrs(true);  // vfat has no user extended attributes
  EXPECT_EQ(find_one("FILE.TXT").attrib, attr_archive);
  ASSERT_TRUE(dos.set_attributes("FILE.TXT", attr_hidden | attr_system | attr_read_only));
  EXPECT_EQ(sim.fs.fat_bytes[host("file.txt").string()], 0x07u);
  std::uint8_t attrs = 0;
  ASSERT_TRUE(dos.get_attributes("FILE.TXT", attrs));
  EXPECT_EQ(attrs, attr_hidden | attr_system | attr_read_only);
  // The mode is not what says R here: the byte is.
  EXPECT_NE(fs::status(host("file.txt")).permissions() & fs::perms::owner_write, fs::perms::none);
  ASSERT_TRUE(dos.set_attributes("FOLDER", attr_hidden));
  EXPECT_EQ(sim.fs.fat_bytes[host("folder").string()], 0x12u);  // still a directory
  // A byte set by another DOS tool shows.
  sim.fs.fat_bytes[host("file.txt").string()] = 0x21;
  EXPECT_EQ(find_one("FILE.TXT").attrib, attr_archive | attr_read_only);
}

TEST_F(DosOtherFsTest, ANameFatRefusesIsWrittenUnderItsAlias) {
  make_file("a:b.txt", "colon");
  make_file("trailing.", "dot");
  sim.fs.refuse_fat_names(drive('D'));
  for (const std::string& host_name : {std::string("a:b.txt"), std::string("trailing.")}) {
    SCOPED_TRACE(host_name);
    const std::string alias = dos_text(alias_form(host_name, 1));
    ASSERT_EQ(find_one(alias).name, alias);
    const int h = dos.create("D:\\" + alias, 0, "C:\\" + alias);
    ASSERT_GE(h, 0) << error();
    EXPECT_TRUE(dos.close(h));
    EXPECT_TRUE(fs::exists(host(lower(alias), 'D')));
    EXPECT_EQ(find_one("D:\\" + alias).name, alias);
  }
  // A move into the folder too.
  const std::string alias = dos_text(alias_form("a:b.txt", 1));
  ASSERT_TRUE(dos.remove_file("D:\\" + alias));
  ASSERT_TRUE(dos.move_file(alias, "D:\\" + alias, false)) << error();
  EXPECT_EQ(read_host(host(lower(alias), 'D')), "colon");
  // A copy, written under a temporary name and put in place when it is whole.
  make_file("why?.txt", "question");
  const std::string asked = dos_text(alias_form("why?.txt", 1));
  find_one(asked);
  const int whole = dos.create_whole("D:\\" + asked, "C:\\" + asked);
  ASSERT_GE(whole, 0) << error();
  ASSERT_EQ(dos.write(whole, "question", 8), 8);
  EXPECT_TRUE(dos.close(whole)) << error();
  EXPECT_EQ(read_host(host(lower(asked), 'D')), "question");
}

TEST_F(DosOtherFsTest, AFullDiskThatSaysEpermIsAFullDisk) {
  const int h = dos.create("BIG.BIN", 0);
  ASSERT_GE(h, 0);
  sim.fs.set_full_disk_error(EPERM);
  sim.fs.fill_after(1000);
  const std::string block(4096, 'b');
  EXPECT_EQ(dos.write(h, block.data(), block.size()), 1000);  // what fitted
  EXPECT_EQ(dos.write(h, block.data(), block.size()), 0);
  EXPECT_TRUE(CriticalLog::seen.empty());
  EXPECT_TRUE(dos.close(h));
  // With room left, EPERM is what it says.
  const int other = dos.create("OTHER.BIN", 0);
  ASSERT_GE(other, 0);
  sim.fs.clear();
  sim.fs.fail_write(1, EPERM);
  EXPECT_EQ(dos.write(other, block.data(), block.size()), -1);
  EXPECT_EQ(error(), dos_access_denied);
  EXPECT_TRUE(dos.close(other));
}

}  // namespace
}  // namespace corvina::platform
