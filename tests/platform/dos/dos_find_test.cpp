// Find first and find next: wildcards, attribute masks, "." and "..", what each
// entry carries, and entries that are not plain files.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/xattr.h>

#include <chrono>
#include <cstring>

#include "platform/dos/dos_dates.h"
#include "tests/platform/dos/dos_test_support.h"

namespace corvina::platform {
namespace {

using Names = std::vector<std::string>;
using testing::CriticalLog;

// Each test builds real entries in the host folder behind the drive, then checks how DOS searches
// report them, so host names appear in lower case and DOS names in upper case. Exact lists are
// compared in order, which makes the sorting part of what is tested.
class DosFindTest : public testing::DosTest {
 protected:
  // Sets access and modification time alike, in whole seconds. A failed ASSERT here leaves only
  // this helper; the calling test goes on.
  void set_host_time(const testing::fs::path& path, std::time_t when) {
    const struct timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  }
};

TEST_F(DosFindTest, WildcardsMatchAsDosMatchesThem) {
  for (const char* name : {"README.TXT", "READ.ME", "MAKEFILE", "A.TXT", "AB.TXT", "ABC.DOC"}) make_file(name);
  struct Case {
    const char* pattern;
    Names found;  // in DOS name order
  };
  // A question mark also matches the blank after a short name, so A?.TXT finds A.TXT as well as
  // AB.TXT, while ?.TXT rejects AB.TXT for its second letter. A pattern without an extension asks
  // for a blank one: * finds only MAKEFILE, and A* finds nothing because every name in A has an
  // extension. *.* still takes MAKEFILE.
  const Case cases[] = {
      {"*.*", {"A.TXT", "AB.TXT", "ABC.DOC", "MAKEFILE", "READ.ME", "README.TXT"}},
      {"*.", {"MAKEFILE"}},
      {"*", {"MAKEFILE"}},
      {"*.TXT", {"A.TXT", "AB.TXT", "README.TXT"}},
      {"A?.TXT", {"A.TXT", "AB.TXT"}},
      {"?.TXT", {"A.TXT"}},
      {"READ*.*", {"READ.ME", "README.TXT"}},
      {"read*.t*", {"README.TXT"}},
      {"*.?O?", {"ABC.DOC"}},
      {"ABC.DOC", {"ABC.DOC"}},
      {"C:\\*.ME", {"READ.ME"}},
      {"\\A*.TXT", {"A.TXT", "AB.TXT"}},
      {"A*", {}},
      {"X*.*", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(find_all(c.pattern), c.found) << c.pattern;
}

TEST_F(DosFindTest, HiddenSystemAndDirectoriesOnlyWhenAsked) {
  if (!drive_keeps_xattrs()) GTEST_SKIP() << "the file system of the drive keeps no user extended attributes";
  make_file("normal.txt");
  make_file("ro.txt");
  // Read-only comes from the host permissions here, not from a stored attribute, and it must not
  // keep the file out of a search with mask 0.
  testing::fs::permissions(host("ro.txt"), testing::fs::perms::owner_read);
  make_file("hidden.txt");
  ASSERT_TRUE(dos.set_attributes("HIDDEN.TXT", attr_hidden | attr_archive));
  make_file("system.txt");
  ASSERT_TRUE(dos.set_attributes("SYSTEM.TXT", attr_system));
  make_file(".profile");  // a dot name is hidden by default
  testing::fs::create_directory(host("dir"));
  struct Case {
    std::uint8_t mask;
    std::size_t count;
    Names includes;
    Names excludes;
  };
  // The short name given to .profile is looked up by its prefix, so the test does not depend on
  // what follows the tilde. The search needs the hidden bit to see it at all. Should nothing
  // match, "(none)" makes the attr_hidden case below fail, since no entry has that name.
  const std::string profile = [&] {
    for (const std::string& n : find_all("*.*", attr_hidden)) {
      if (n.rfind("PROF~", 0) == 0) return n;
    }
    return std::string("(none)");
  }();
  // The mask adds to the plain files instead of selecting by attribute. NORMAL.TXT and RO.TXT are
  // in every count: hidden adds two (4), system one (3), directory one (3), and all three together
  // give 2 + 2 + 1 + 1 = 6. The read-only and archive bits add nothing.
  const Case cases[] = {
      {0, 2, {"NORMAL.TXT", "RO.TXT"}, {"HIDDEN.TXT", "SYSTEM.TXT", "DIR", profile}},
      {attr_read_only | attr_archive, 2, {"NORMAL.TXT", "RO.TXT"}, {"HIDDEN.TXT"}},
      {attr_hidden, 4, {"HIDDEN.TXT", profile}, {"SYSTEM.TXT", "DIR"}},
      {attr_system, 3, {"SYSTEM.TXT"}, {"HIDDEN.TXT", "DIR"}},
      {attr_directory, 3, {"DIR"}, {"HIDDEN.TXT", "SYSTEM.TXT"}},
      {0x37, 6, {"DIR", "HIDDEN.TXT", "SYSTEM.TXT", profile}, {}},
  };
  for (const Case& c : cases) {
    const Names found = find_all("*.*", c.mask);
    // The count catches an unexpected entry that neither name list mentions.
    EXPECT_EQ(found.size(), c.count) << "mask " << int(c.mask);
    for (const std::string& n : c.includes) EXPECT_NE(std::find(found.begin(), found.end(), n), found.end()) << n;
    for (const std::string& n : c.excludes) EXPECT_EQ(std::find(found.begin(), found.end(), n), found.end()) << n;
  }
}

TEST_F(DosFindTest, ASubdirectoryGivesDotAndDotDotFirst) {
  make_file("sub/b.txt");
  make_file("sub/a.txt");
  testing::fs::create_directory(host("sub/inner"));
  EXPECT_EQ(find_all("SUB\\*.*"), (Names{".", "..", "A.TXT", "B.TXT", "INNER"}));
  // The dot entries are directories, so mask 0 drops them together with INNER.
  EXPECT_EQ(find_all("SUB\\*.*", 0), (Names{"A.TXT", "B.TXT"}));
  // Directories are admitted here, but the dot entries have no TXT extension to match.
  EXPECT_EQ(find_all("SUB\\*.TXT"), (Names{"A.TXT", "B.TXT"}));
  ASSERT_TRUE(dos.change_directory("SUB"));
  const FindData dot = find_one("*.*");
  EXPECT_STREQ(dot.name, ".");
  EXPECT_EQ(dot.attrib, attr_directory);
  // The root has neither.
  EXPECT_EQ(find_all("\\*.*"), (Names{"SUB"}));
}

TEST_F(DosFindTest, EachEntryCarriesSizeAttributesDateAndTime) {
  make_file("data.bin", std::string(12345, 'x'));
  testing::fs::create_directory(host("folder"));
  // The stamp is built from local time because the date and time fields below are expected in
  // local time.
  set_host_time(host("data.bin"), testing::local_time(1991, 3, 7, 14, 5, 7));
  const FindData file = find_one("DATA.BIN");
  EXPECT_EQ(file.size, 12345u);
  EXPECT_EQ(file.attrib, attr_archive);
  // Years count from 1980, so 1991 is stored as 11, above four bits of month and five of day.
  EXPECT_EQ(file.date, (11 << 9) | (3 << 5) | 7);
  EXPECT_EQ(file.time, (14 << 11) | (5 << 5) | 3);  // 7 seconds round down to 6
  // A folder reports size 0, whatever size the host gives for the directory itself.
  const FindData folder = find_one("FOLDER");
  EXPECT_EQ(folder.attrib, attr_directory);
  EXPECT_EQ(folder.size, 0u);
}

TEST_F(DosFindTest, SizesAreNotCutTo32Bits) {
  const testing::fs::path big = make_file("big.img");
  testing::fs::resize_file(big, 5'000'000'000ULL);  // sparse
  // Cut to 32 bits, this size would read 705,032,704.
  EXPECT_EQ(find_one("BIG.IMG").size, 5'000'000'000ULL);
}

// The place of a search travels in its FindData, the only argument find_next takes. Starting and
// advancing the inner search, in another directory, must therefore not move the outer one.
TEST_F(DosFindTest, SearchesInterleaveEachWithItsOwnPlace) {
  make_file("a.txt");
  make_file("b.txt");
  make_file("sub/x.txt");
  make_file("sub/y.txt");
  FindData outer;
  ASSERT_TRUE(dos.find_first("*.TXT", 0, outer));
  EXPECT_STREQ(outer.name, "A.TXT");
  FindData inner;
  ASSERT_TRUE(dos.find_first("SUB\\*.TXT", 0, inner));
  EXPECT_STREQ(inner.name, "X.TXT");
  ASSERT_TRUE(dos.find_next(outer));
  EXPECT_STREQ(outer.name, "B.TXT");
  ASSERT_TRUE(dos.find_next(inner));
  EXPECT_STREQ(inner.name, "Y.TXT");
  EXPECT_FALSE(dos.find_next(outer));
  EXPECT_EQ(error(), dos_no_more_files);
  // A finished search stays finished: asking again gives the same error and does not start over.
  EXPECT_FALSE(dos.find_next(outer));
  EXPECT_EQ(error(), dos_no_more_files);
}

TEST_F(DosFindTest, NothingFoundAndNoSuchPathAreDifferentErrors) {
  make_file("a.txt");
  FindData dta;
  EXPECT_FALSE(dos.find_first("*.DOC", 0x37, dta));
  EXPECT_EQ(error(), dos_no_more_files);
  EXPECT_FALSE(dos.find_first("NOWHERE\\*.*", 0x37, dta));
  EXPECT_EQ(error(), dos_path_not_found);
  // A file used as a directory counts as a missing path, not as an empty search.
  EXPECT_FALSE(dos.find_first("A.TXT\\*.*", 0x37, dta));
  EXPECT_EQ(error(), dos_path_not_found);
  EXPECT_FALSE(dos.find_first("Q:\\*.*", 0x37, dta));
  EXPECT_EQ(error(), dos_invalid_drive);
  // These are ordinary failures, so the critical error handler must not have been called for them.
  EXPECT_TRUE(CriticalLog::seen.empty());
}

TEST_F(DosFindTest, LinksShowWhatTheyPointToAndOddEntriesAreEmptyFiles) {
  make_file("target.txt", "twelve bytes");
  testing::fs::create_directory(host("realdir"));
  testing::fs::create_symlink("target.txt", host("link.txt"));
  testing::fs::create_directory_symlink("realdir", host("linkdir"));
  testing::fs::create_symlink("missing", host("dangling"));
  ASSERT_EQ(::mkfifo(host("fifo").c_str(), 0644), 0);
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socket_path = host("sock").string();
  // The strict comparison leaves room for the terminating null that strcpy writes into the fixed
  // array.
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, socket_path.c_str());
  // Binding is what creates the socket's entry in the folder.
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  testing::fs::create_symlink("/dev/zero", host("zero"));

  // The size is that of the target's contents, "twelve bytes", not the 10 characters of the link
  // text "target.txt".
  EXPECT_EQ(find_one("LINK.TXT").size, 12u);
  EXPECT_EQ(find_one("LINK.TXT").attrib, attr_archive | attr_link);
  EXPECT_EQ(find_one("LINKDIR").attrib, attr_directory | attr_link);
  EXPECT_EQ(find_one("REALDIR").attrib, attr_directory);
  EXPECT_EQ(find_one("TARGET.TXT").attrib, attr_archive);
  std::uint8_t by_name = 0;
  ASSERT_TRUE(dos.get_attributes("LINKDIR", by_name));
  EXPECT_EQ(by_name, attr_directory);  // the bit belongs to searches only
  // A link to nothing, a pipe, a socket and a link to a device: each must be listed, yet never
  // opened.
  for (const char* odd : {"DANGLING", "FIFO", "SOCK", "ZERO"}) {
    const FindData entry = find_one(odd);
    EXPECT_EQ(entry.size, 0u) << odd;
    EXPECT_EQ(entry.attrib & attr_directory, 0) << odd;
    // Opening them is refused at once: nothing blocks, no device is read.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_LT(dos.open(odd, open_read), 0) << odd;
    EXPECT_EQ(error(), dos_access_denied) << odd;
    // On the host, a plain open of a pipe for writing waits for a reader, just as one for reading
    // waits for a writer, so both modes are tried.
    EXPECT_LT(dos.open(odd, open_write), 0) << odd;
    EXPECT_EQ(error(), dos_access_denied) << odd;
    EXPECT_LT(dos.create(odd, 0), 0) << odd;
    EXPECT_EQ(error(), dos_access_denied) << odd;
    // One limit covers all three calls, on a clock that changes to the system time do not affect.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << odd;
  }
  // Creating through the dangling link made nothing at its target.
  EXPECT_FALSE(testing::fs::exists(host("missing")));
  ::close(sock);
}

}  // namespace
}  // namespace corvina::platform
