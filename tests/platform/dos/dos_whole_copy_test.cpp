// A copy's target written whole: a temporary file beside it that a close puts in
// place, or that goes, with the old target untouched; holes that stay holes; the
// exact time a copy carries; names differing only in case; and the files a signal
// handler removes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "platform/dos/temporary_files.h"
#include "tests/platform/dos/dos_test_support.h"

namespace corvina::platform {
namespace {

namespace fs = testing::fs;

// Each test makes files with host calls, works on them through DOS calls and then checks the host
// folder itself, so a leftover temporary file or a lost old target shows even where a DOS listing
// would hide it.
class DosWholeCopyTest : public testing::DosTest {
 protected:
  // The host names in a folder below drive C.
  std::vector<std::string> names_in(const std::string& relative) const {
    // The directory iterator gives names in no fixed order, so they are sorted in byte order to
    // compare with a literal list. The replacement test also relies on this when it expects the
    // temporary name at index 0, ahead of other.txt.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(host(relative))) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // A search that may match only at position 0 is a starts-with test.
  static bool temporary(const std::string& name) { return name.rfind(temporary_files::prefix, 0) == 0; }

  // Copies the DOS file `from` to `to` with copy_data, as the copy engine does.
  bool copy_whole(std::string_view from, std::string_view to) {
    const int in = dos.open(from, open_read);
    // The source path goes along as the second argument, from which the target can take the
    // source's host name; the test of names differing only in case depends on it.
    const int out = dos.create_whole(to, from);
    EXPECT_GE(in, 0);
    EXPECT_GE(out, 0);
    if (in < 0 || out < 0) return false;
    std::vector<char> buffer(1u << 20);
    Dos::CopyRun run;
    bool ok = true;
    // A full disk is not a failure for copy_data: it returns true with a short count and end set
    // to disk_full. It has to be tested apart from the result, or a cut-off copy would be carried
    // on with.
    while (ok && run.end != Dos::CopyEnd::source_end) {
      ok = dos.copy_data(in, out, buffer, run) && run.end != Dos::CopyEnd::disk_full;
    }
    EXPECT_TRUE(ok) << "end " << static_cast<int>(run.end) << ", error " << dos.extended_error().code;
    // The time is carried while both handles are open, before the close puts the file in place.
    EXPECT_TRUE(dos.carry_file_time(in, out));
    dos.close(in);
    if (!ok) {
      dos.discard(out);
      return false;
    }
    // The close is the step that gives the new file its real name, so its result decides whether
    // the copy succeeded.
    return dos.close(out);
  }
};

TEST_F(DosWholeCopyTest, TheTargetIsReplacedInOneStepOrNotAtAll) {
  make_file("dst/report.txt", "old data");
  ::chmod(host("dst/report.txt").c_str(), 0640);
  // A second name for the same inode tells replacing from overwriting: if the new data went into
  // the old file, other.txt would change too.
  fs::create_hard_link(host("dst/report.txt"), host("dst/other.txt"));
  ASSERT_EQ(find_all("DST\\*.*"), (std::vector<std::string>{".", "..", "OTHER.TXT", "REPORT.TXT"}));

  // The discarded pass comes first because it must leave the old data, which the second pass again
  // expects to find.
  for (const bool kept : {false, true}) {
    SCOPED_TRACE(kept ? "put in place" : "discarded");
    const int handle = dos.create_whole("DST\\REPORT.TXT", {});
    ASSERT_GE(handle, 0);
    EXPECT_EQ(dos.write(handle, "new", 3), 3);
    // While it is written the real name holds the old file, and the temporary name
    // is no entry of the listing, hidden or not.
    EXPECT_EQ(read_host(host("dst/report.txt")), "old data");
    const std::vector<std::string> during = names_in("dst");
    // The two real names and one temporary file.
    ASSERT_EQ(during.size(), 3u);
    EXPECT_TRUE(temporary(during[0])) << during[0];
    EXPECT_EQ(find_all("DST\\*.*"), (std::vector<std::string>{".", "..", "OTHER.TXT", "REPORT.TXT"}));
    if (kept) {
      EXPECT_TRUE(dos.close(handle));
    } else {
      dos.discard(handle);
    }
    EXPECT_EQ(names_in("dst"), (std::vector<std::string>{"other.txt", "report.txt"}));
    EXPECT_EQ(read_host(host("dst/report.txt")), kept ? "new" : "old data");
    EXPECT_EQ(read_host(host("dst/other.txt")), "old data") << "the other name keeps the old data";
    EXPECT_EQ(find_all("DST\\*.*"), (std::vector<std::string>{".", "..", "OTHER.TXT", "REPORT.TXT"}));
  }
  // The name the listing showed names the new file: it can be worked on at once.
  EXPECT_TRUE(dos.remove_file("DST\\REPORT.TXT"));

  // A close that fails removes the new file and keeps the old one.
  make_file("dst/report.txt", "old data");
  // The host has just made report.txt anew after the DOS delete, so the folder is listed again
  // before the name is used.
  find_all("DST\\*.*");
  const int handle = dos.create_whole("DST\\REPORT.TXT", {});
  ASSERT_GE(handle, 0);
  EXPECT_EQ(dos.write(handle, "new", 3), 3);
  // Set after the write has succeeded, so that the close alone fails.
  sim.fs.fail_close(EIO);
  EXPECT_FALSE(dos.close(handle));
  sim.fs.clear();
  EXPECT_EQ(names_in("dst"), (std::vector<std::string>{"other.txt", "report.txt"}));
  EXPECT_EQ(read_host(host("dst/report.txt")), "old data");
}

TEST_F(DosWholeCopyTest, TheReplacingFileKeepsTheOldOwnerAndGroupWhereTheyMayBeSet) {
  if (::geteuid() != 0) GTEST_SKIP() << "only the superuser gives a file to another user";
  make_file("theirs.txt", "old");
  // The test runs as user 0 here, so a replacement that did not take over the old owner would show
  // 0 instead.
  ASSERT_EQ(::chown(host("theirs.txt").c_str(), 65534, 65534), 0);
  make_file("new.txt", "new");
  ASSERT_TRUE(copy_whole("NEW.TXT", "THEIRS.TXT"));
  struct stat st {};
  ASSERT_EQ(::stat(host("theirs.txt").c_str(), &st), 0);
  EXPECT_EQ(read_host(host("theirs.txt")), "new");
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_gid, 65534u);
}

TEST_F(DosWholeCopyTest, ATargetReachedThroughALinkReplacesTheFileItNames) {
  make_file("real/data.txt", "old");
  fs::create_directories(host("dst"));
  fs::create_symlink(host("real/data.txt"), host("dst/data.txt"));
  make_file("new.txt", "new");
  ASSERT_TRUE(copy_whole("NEW.TXT", "DST\\DATA.TXT"));
  EXPECT_TRUE(fs::is_symlink(host("dst/data.txt"))) << "the link stays";
  EXPECT_EQ(read_host(host("real/data.txt")), "new");
  // A temporary file left beside the link's destination would show up here.
  EXPECT_EQ(names_in("real"), std::vector<std::string>{"data.txt"});
}

TEST_F(DosWholeCopyTest, HolesStayHoles) {
  // 24 MiB with 1 MiB of data at 4 MiB and 4 KiB at 12 MiB, and a hole at the end.
  const fs::path source = host("disk.img");
  {
    const int fd = ::open(source.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    const std::string mib(1u << 20, 'x');
    ASSERT_EQ(::pwrite(fd, mib.data(), mib.size(), 4 << 20), static_cast<ssize_t>(mib.size()));
    ASSERT_EQ(::pwrite(fd, mib.data(), 4096, 12 << 20), 4096);
    // Lengthening the file without writing makes the last hole, from 12 MiB + 4 KiB to 24 MiB.
    ASSERT_EQ(::ftruncate(fd, 24 << 20), 0);
    ::close(fd);
  }
  struct stat st {};
  ASSERT_EQ(::stat(source.c_str(), &st), 0);
  // st_blocks counts units of 512 bytes. Only about 1 MiB was written, so more than 4 MiB
  // allocated means the gaps were filled and the test could prove nothing.
  if (st.st_blocks * 512 > (4 << 20)) GTEST_SKIP() << "this file system keeps no holes";
  // 1,048,576 + 4,096 = 1,052,672 bytes; with the megabyte of slack below, a copy may occupy
  // 2,101,248 bytes of its 25,165,824.
  const long long data = (1 << 20) + 4096;
  for (const bool by_reads : {false, true}) {
    SCOPED_TRACE(by_reads ? "by reads and writes" : "by the host's own copy");
    sim.fs.clear();
    if (by_reads) sim.fs.fail_copy_range(EXDEV);
    fs::remove(host("copy.img"));
    ASSERT_TRUE(copy_whole("DISK.IMG", "COPY.IMG"));
    struct stat copied {};
    ASSERT_EQ(::stat(host("copy.img").c_str(), &copied), 0);
    EXPECT_EQ(copied.st_size, 24 << 20);
    EXPECT_LE(copied.st_blocks * 512, data + (1 << 20)) << "at most its data and a megabyte";
    // Compared inside EXPECT_TRUE so that a mismatch does not print 24 MiB of text.
    EXPECT_TRUE(read_host(host("copy.img")) == read_host(source));
  }
}

TEST_F(DosWholeCopyTest, TheCopyCarriesTheExactTimeOfAnyYear) {
  struct Case {
    const char* what;
    std::time_t seconds;
    long nanoseconds;
  };
  // A DOS date runs from 1980 to 2107 in steps of two seconds, so none of these times would
  // survive a trip through one. The second also exceeds a signed 32-bit count of seconds.
  const Case cases[] = {
      {"1970", 5, 500'000'000},
      {"2200", 7'258'118'400, 1},
      {"an odd second with nanoseconds", 1'700'000'001, 987'654'321},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = "t" + std::to_string(++n) + ".txt";
    make_file(name, "x");
    // The first entry is the access time, left as it is; the second is the modification time under
    // test.
    const struct timespec times[2] = {{0, UTIME_OMIT}, {c.seconds, c.nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, host(name).c_str(), times, 0), 0);
    ASSERT_TRUE(copy_whole(name, "DST" + std::to_string(n) + ".TXT"));
    struct stat st {};
    ASSERT_EQ(::stat(host("dst" + std::to_string(n) + ".txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, c.seconds);
    EXPECT_EQ(st.st_mtim.tv_nsec, c.nanoseconds);
  }
}

TEST_F(DosWholeCopyTest, NamesDifferingOnlyInCaseArriveAsThemselves) {
  make_file("src/Readme.txt", "capital");
  make_file("src/readme.txt", "small");
  fs::create_directories(host("dst"));
  const std::vector<std::string> shown = find_all("SRC\\*.TXT");
  ASSERT_EQ(shown.size(), 2u);
  // The second copy is made while the first already stands in DST under a name equal but for case,
  // and must not replace it.
  for (const std::string& name : shown) ASSERT_TRUE(copy_whole("SRC\\" + name, "DST\\" + name)) << name;
  EXPECT_EQ(names_in("dst"), (std::vector<std::string>{"Readme.txt", "readme.txt"}));
  EXPECT_EQ(read_host(host("dst/Readme.txt")), "capital");
  EXPECT_EQ(read_host(host("dst/readme.txt")), "small");
  // Both folders give the same DOS names in the same order, so a name seen in SRC finds its own
  // copy in DST.
  EXPECT_EQ(find_all("DST\\*.TXT"), shown);
}

TEST(TemporaryFiles, TheFilesHeldAreRemovedAllAtOnce) {
  // The process number keeps test runs going on at the same time out of each other's folder.
  const fs::path dir = fs::temp_directory_path() / ("corvina-temporary-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string held = (dir / ".corvina-aaaaaa.tmp").string();
  const std::string released = (dir / ".corvina-bbbbbb.tmp").string();
  for (const std::string& path : {held, released}) std::ofstream(path) << "x";
  temporary_files::hold(held);
  // hold returns what release takes back; after that the path is no longer among those remove_all
  // deletes, though the file itself stays.
  temporary_files::release(temporary_files::hold(released));
  temporary_files::remove_all();
  EXPECT_FALSE(fs::exists(held));
  EXPECT_TRUE(fs::exists(released));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace corvina::platform
