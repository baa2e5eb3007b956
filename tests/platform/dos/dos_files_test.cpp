// Handles and directory entries by name: reading and writing, the error table,
// attributes, dates and times, and the identity check on destructive calls.
#include <sys/mount.h>
#include <sys/xattr.h>

#include "platform/dos/dos_attributes.h"
#include "platform/dos/dos_dates.h"
#include "tests/platform/dos/dos_test_support.h"

namespace corvina::platform {
namespace {

using testing::CriticalLog;
using testing::local_time;
namespace fs = testing::fs;

// Helpers for seeing an attribute from both sides: as DOS reports it and as it is kept on the
// host.
class DosFilesTest : public testing::DosTest {
 protected:
  // getxattr returns a length and writes no terminator, so the string is built from that length.
  // Any failure, including a value longer than the 64 bytes, reads as "(none)".
  static std::string xattr_of(const fs::path& path) {
    char value[64];
    const ssize_t n = ::getxattr(path.c_str(), "user.DOSATTRIB", value, sizeof value);
    return n < 0 ? "(none)" : std::string(value, static_cast<std::size_t>(n));
  }
  // EXPECT is used because a gtest ASSERT cannot return from a function that has a result. The
  // starting value 0xFF matches no expectation in these tests, so a call that left it unset would
  // show.
  std::uint8_t attributes(std::string_view name) {
    std::uint8_t attrs = 0xFF;
    EXPECT_TRUE(dos.get_attributes(name, attrs)) << name;
    return attrs;
  }
};

TEST_F(DosFilesTest, HandlesReadWriteSeekAndTruncate) {
  const int h = dos.create("DATA.BIN", 0);
  // Handles start at 5, above the five that DOS gives every program for its standard devices.
  // Handle 0 is accordingly not a file here and is refused below.
  ASSERT_GE(h, 5);
  EXPECT_EQ(dos.write(h, "hello world", 11), 11);
  // A move of 0 from the current place changes nothing and returns the position, 11 after the
  // write.
  EXPECT_EQ(dos.seek(h, 0, seek_cur), 11);
  EXPECT_EQ(dos.seek(h, 6, seek_set), 6);
  char buffer[16] = {};
  // From position 6 of 11 just 5 bytes remain. The short count is no error, and the zeroed buffer
  // ends the string.
  EXPECT_EQ(dos.read(h, buffer, sizeof buffer), 5);
  EXPECT_STREQ(buffer, "world");
  // Counted from the end: 11 - 5 = 6, the position where the empty write then cuts the file.
  EXPECT_EQ(dos.seek(h, -5, seek_end), 6);
  EXPECT_EQ(dos.write(h, "", 0), 0);  // a write of nothing ends the file here
  EXPECT_EQ(dos.seek(h, 0, seek_end), 6);
  // Two different errors: an unknown origin is an invalid function, while a known origin with a
  // result before the start of the file is a seek error.
  EXPECT_EQ(dos.seek(h, 0, 7), -1);
  EXPECT_EQ(error(), dos_invalid_function);
  EXPECT_EQ(dos.seek(h, -100, seek_set), -1);
  EXPECT_EQ(error(), dos_seek_error);
  EXPECT_TRUE(dos.close(h));
  EXPECT_EQ(read_host(host("data.bin")), "hello ");

  // The number is no longer valid after the close, so a second close and a read through it are
  // both refused.
  EXPECT_FALSE(dos.close(h));
  EXPECT_EQ(error(), dos_invalid_handle);
  EXPECT_EQ(dos.read(h, buffer, 1), -1);
  EXPECT_EQ(error(), dos_invalid_handle);
  EXPECT_EQ(dos.read(0, buffer, 1), -1);
  EXPECT_EQ(error(), dos_invalid_handle);

  // The access mode is enforced per handle: the file itself could be written, but a handle opened
  // for reading cannot, and the other way round.
  const int reading = dos.open("DATA.BIN", open_read);
  EXPECT_EQ(dos.write(reading, "x", 1), -1);
  EXPECT_EQ(error(), dos_access_denied);
  EXPECT_TRUE(dos.close(reading));
  const int writing = dos.open("DATA.BIN", open_write);
  EXPECT_EQ(dos.read(writing, buffer, 1), -1);
  EXPECT_EQ(error(), dos_access_denied);
  EXPECT_TRUE(dos.close(writing));
  // Mode 3 is none of read, write or both, and is refused before it matters whether the file
  // exists.
  EXPECT_LT(dos.open("DATA.BIN", 3), 0);
  EXPECT_EQ(error(), dos_invalid_access);
}

TEST_F(DosFilesTest, HandlesRunOut) {
  make_file("a.txt", "a");
  std::vector<int> handles;
  // Opens the same file again and again until the table is full. The failing result ends the loop
  // and is not stored, so every number in the vector is an open handle.
  for (int h; (h = dos.open("A.TXT", open_read)) >= 0;) handles.push_back(h);
  EXPECT_EQ(error(), dos_too_many_open);
  EXPECT_GE(handles.size(), 15u);
  for (int h : handles) EXPECT_TRUE(dos.close(h));
  // Closing has to give the places back, so another open works after the table was full.
  EXPECT_GE(dos.open("A.TXT", open_read), 0);
}

TEST_F(DosFilesTest, FailuresGiveTheirDosErrors) {
  make_file("file.txt", "x");
  make_file("full/inside.txt", "x");
  make_file("ro.txt", "x");
  // Read-only is made by taking the host write bits, the form in which the layer recognises it.
  fs::permissions(host("ro.txt"), fs::perms::owner_read | fs::perms::group_read);
  fs::create_directory(host("empty"));
  make_file("other.txt", "o");
  // Every row is a call that must fail and change nothing, so the rows share one set of files and
  // do not depend on their order.
  struct Case {
    const char* what;
    std::function<bool()> call;
    int error;
  };
  // A missing last part gives file not found, a missing or non-directory part before it gives path
  // not found, and something that exists but may not be used so gives access denied. A device name
  // is recognised even with an extension, as in PRN.TXT. Drive D is not mapped in this fixture, so
  // renaming to it is an invalid drive; between two mapped drives the error is another one.
  const Case cases[] = {
      {"open a missing file", [&] { return dos.open("NONE.TXT", open_read) >= 0; }, dos_file_not_found},
      {"open in a missing path", [&] { return dos.open("NODIR\\FILE.TXT", open_read) >= 0; }, dos_path_not_found},
      {"open through a file", [&] { return dos.open("FILE.TXT\\X", open_read) >= 0; }, dos_path_not_found},
      {"open on a missing drive", [&] { return dos.open("Q:\\FILE.TXT", open_read) >= 0; }, dos_invalid_drive},
      {"open a directory", [&] { return dos.open("EMPTY", open_read) >= 0; }, dos_access_denied},
      {"open a bad name", [&] { return dos.open("A+B", open_read) >= 0; }, dos_file_not_found},
      {"write a read-only file", [&] { return dos.open("RO.TXT", open_read_write) >= 0; }, dos_access_denied},
      {"create over a read-only file", [&] { return dos.create("RO.TXT", 0) >= 0; }, dos_access_denied},
      {"create over a directory", [&] { return dos.create("EMPTY", 0) >= 0; }, dos_access_denied},
      {"create a device", [&] { return dos.create("PRN.TXT", 0) >= 0; }, dos_access_denied},
      {"create in a missing path", [&] { return dos.create("NODIR\\NEW.TXT", 0) >= 0; }, dos_path_not_found},
      {"create a wildcard", [&] { return dos.create("*.TXT", 0) >= 0; }, dos_path_not_found},
      {"delete a missing file", [&] { return dos.remove_file("NONE.TXT"); }, dos_file_not_found},
      {"delete in a missing path", [&] { return dos.remove_file("NODIR\\NONE.TXT"); }, dos_path_not_found},
      {"delete a read-only file", [&] { return dos.remove_file("RO.TXT"); }, dos_access_denied},
      {"delete a directory", [&] { return dos.remove_file("EMPTY"); }, dos_access_denied},
      {"remove a directory that holds files", [&] { return dos.remove_directory("FULL"); }, dos_access_denied},
      {"remove a missing directory", [&] { return dos.remove_directory("NONE"); }, dos_path_not_found},
      {"remove a file as a directory", [&] { return dos.remove_directory("FILE.TXT"); }, dos_path_not_found},
      {"remove the root", [&] { return dos.remove_directory("\\"); }, dos_access_denied},
      {"make an existing directory", [&] { return dos.make_directory("EMPTY"); }, dos_access_denied},
      {"make a directory over a file", [&] { return dos.make_directory("FILE.TXT"); }, dos_access_denied},
      {"rename onto an existing file", [&] { return dos.rename("FILE.TXT", "OTHER.TXT"); }, dos_access_denied},
      {"rename onto itself", [&] { return dos.rename("FILE.TXT", "file.txt"); }, dos_access_denied},
      {"rename a missing file", [&] { return dos.rename("NONE.TXT", "NEW.TXT"); }, dos_file_not_found},
      {"rename into a missing path", [&] { return dos.rename("FILE.TXT", "NODIR\\NEW.TXT"); }, dos_path_not_found},
      {"rename to another drive", [&] { return dos.rename("FILE.TXT", "D:\\NEW.TXT"); }, dos_invalid_drive},
      {"move a directory", [&] { return dos.rename("EMPTY", "FULL\\EMPTY"); }, dos_access_denied},
      {"change to a file", [&] { return dos.change_directory("FILE.TXT"); }, dos_path_not_found},
      {"change to nowhere", [&] { return dos.change_directory("NONE"); }, dos_path_not_found},
      {"attributes of nothing", [&] { std::uint8_t a; return dos.get_attributes("NONE.TXT", a); }, dos_file_not_found},
      {"the directory bit", [&] { return dos.set_attributes("FILE.TXT", attr_directory); }, dos_access_denied},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(c.call()) << c.what;
    EXPECT_EQ(error(), c.error) << c.what;
  }
  // These are ordinary refusals, not failures of the medium, so none of them may reach the
  // critical handler.
  EXPECT_TRUE(CriticalLog::seen.empty());
  // Nothing was changed by any of them.
  EXPECT_EQ(read_host(host("file.txt")), "x");
  EXPECT_EQ(read_host(host("other.txt")), "o");
  EXPECT_TRUE(fs::exists(host("full/inside.txt")));
  EXPECT_TRUE(fs::exists(host("ro.txt")));
  EXPECT_TRUE(fs::is_directory(host("empty")));
}

// The current directory may neither be removed nor have a directory above it renamed, since the
// remembered path would then lead nowhere. The two refusals have different error codes.
TEST_F(DosFilesTest, RemovingTheCurrentDirectoryIsRefused) {
  fs::create_directories(host("here/deeper"));
  ASSERT_TRUE(dos.change_directory("HERE\\DEEPER"));
  EXPECT_FALSE(dos.remove_directory("\\HERE\\DEEPER"));
  EXPECT_EQ(error(), dos_remove_current_dir);
  EXPECT_FALSE(dos.rename("\\HERE", "\\THERE"));  // it holds the current directory
  EXPECT_EQ(error(), dos_access_denied);
  // Once the current directory is elsewhere the same operations are allowed. DEEPER has to go
  // first, because a directory that still holds something cannot be removed.
  ASSERT_TRUE(dos.change_directory("\\"));
  EXPECT_TRUE(dos.remove_directory("HERE\\DEEPER"));
  EXPECT_TRUE(dos.rename("HERE", "THERE"));
  EXPECT_TRUE(dos.remove_directory("THERE"));
  EXPECT_FALSE(fs::exists(host("here")));
}

// A file may move to another directory of its drive. A directory may be renamed where it stands,
// with its contents following, but not moved, which the table of failures shows.
TEST_F(DosFilesTest, RenameAndDeleteWork) {
  make_file("old.txt", "content");
  fs::create_directory(host("dir"));
  EXPECT_TRUE(dos.rename("OLD.TXT", "DIR\\NEW.TXT"));
  // The upper-case DOS name arrives on the host in lower case, as does the directory made at the
  // end.
  EXPECT_EQ(read_host(host("dir/new.txt")), "content");
  EXPECT_TRUE(dos.rename("DIR", "FOLDER"));
  EXPECT_TRUE(fs::is_directory(host("folder")));
  EXPECT_TRUE(dos.remove_file("FOLDER\\NEW.TXT"));
  EXPECT_TRUE(dos.remove_directory("FOLDER"));
  EXPECT_TRUE(find_all("*.*").empty());
  EXPECT_TRUE(dos.make_directory("NEWDIR"));
  EXPECT_TRUE(fs::is_directory(host("newdir")));
}

// Two stores share one attribute byte: read-only is kept in the host's write bits, and hidden,
// system and archive as hex text in the extended attribute.
TEST_F(DosFilesTest, AttributesAreKeptInTheModeAndTheExtendedAttribute) {
  if (!drive_keeps_xattrs()) GTEST_SKIP() << "the file system of the drive keeps no user extended attributes";
  make_file("f.txt");
  // The rows run in order on the same file, so each one also has to remove what the row before had
  // set.
  struct Case {
    std::uint8_t set;
    const char* xattr;  // on the host afterwards
    bool writable;
  };
  // The hex text leaves read-only out: all four attributes add up to 0x27, yet 0x26 is stored and
  // the write bit is gone. No attributes at all are stored as "0x0", because a missing value would
  // read as the default, archive.
  const Case cases[] = {
      {attr_hidden | attr_archive, "0x22", true},
      {attr_read_only | attr_archive, "0x20", false},
      {attr_system, "0x4", true},
      {attr_read_only | attr_hidden | attr_system | attr_archive, "0x26", false},
      {0, "0x0", true},
      {attr_archive, "0x20", true},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(dos.set_attributes("F.TXT", c.set)) << int(c.set);
    EXPECT_EQ(attributes("F.TXT"), c.set) << int(c.set);
    // A search and a direct query must give the same byte for the same file.
    EXPECT_EQ(find_one("F.TXT").attrib, c.set) << int(c.set);
    EXPECT_EQ(xattr_of(host("f.txt")), c.xattr) << int(c.set);
    const auto perms = fs::status(host("f.txt")).permissions();
    EXPECT_EQ((perms & fs::perms::owner_write) != fs::perms::none, c.writable) << int(c.set);
  }
  // Setting R takes every write bit; clearing it gives back the owner's.
  fs::permissions(host("f.txt"), fs::perms(0666));
  ASSERT_TRUE(dos.set_attributes("F.TXT", attr_read_only));
  EXPECT_EQ(fs::status(host("f.txt")).permissions() & fs::perms(0222), fs::perms::none);
  ASSERT_TRUE(dos.set_attributes("F.TXT", 0));
  EXPECT_EQ(fs::status(host("f.txt")).permissions() & fs::perms(0222), fs::perms::owner_write);
}

// Without a stored value a file has archive and a directory does not, and a leading dot in the
// host name adds hidden to either.
TEST_F(DosFilesTest, AttributesHaveDefaultsAndReadSambasForms) {
  if (!drive_keeps_xattrs()) GTEST_SKIP() << "the file system of the drive keeps no user extended attributes";
  make_file("plain.txt");
  make_file(".hidden");
  fs::create_directory(host("dir"));
  fs::create_directory(host(".git"));
  make_file("samba.txt");
  make_file("blob.txt");
  make_file("garbage.txt");
  // The length 4 leaves out the terminator, so the stored value is just the hex text.
  ASSERT_EQ(::setxattr(host("samba.txt").c_str(), "user.DOSATTRIB", "0x27", 4, 0), 0);
  const char blob[] = "0x21\0\3\0\0\0\x11\x22";  // the hex text that starts Samba's binary form
  // The value contains zero bytes, so its length comes from sizeof, less the terminator of the
  // literal; strlen would stop at the first zero.
  ASSERT_EQ(::setxattr(host("blob.txt").c_str(), "user.DOSATTRIB", blob, sizeof blob - 1, 0), 0);
  ASSERT_EQ(::setxattr(host("garbage.txt").c_str(), "user.DOSATTRIB", "junk", 4, 0), 0);
  EXPECT_EQ(attributes("PLAIN.TXT"), attr_archive);
  // A name with a leading dot has no direct DOS form, so the generated name is first taken from a
  // search and then used for the query.
  EXPECT_EQ(attributes(find_one("HIDD*", attr_hidden).name), attr_hidden | attr_archive);
  EXPECT_EQ(attributes("DIR"), attr_directory);
  EXPECT_EQ(attributes(find_one("GIT*", 0x16).name), attr_directory | attr_hidden);
  EXPECT_EQ(attributes("SAMBA.TXT"), attr_hidden | attr_system | attr_archive);  // R is never read from it
  // The text before the first zero byte says 0x21. The read-only bit in it is ignored because the
  // mode decides that, which leaves archive.
  EXPECT_EQ(attributes("BLOB.TXT"), attr_archive);
  // Text that is no hex number counts as no value, so the default applies and not zero.
  EXPECT_EQ(attributes("GARBAGE.TXT"), attr_archive);
  EXPECT_EQ(attributes("\\"), attr_directory);
}

TEST_F(DosFilesTest, ALongAttributeValueReadsTheSameInAListingAndAlone) {
  make_file("long.txt");
  // Four characters of text, one zero byte and 400 more bytes make 405. A reader with a small
  // fixed buffer would fail on that length and fall back to the default, losing hidden.
  std::string value = "0x22";
  value.push_back('\0');
  value += std::string(400, 'z');  // as long as a binary form with a security descriptor
  if (::setxattr(host("long.txt").c_str(), "user.DOSATTRIB", value.data(), value.size(), 0) != 0) {
    GTEST_SKIP() << "this file system keeps no user extended attribute of 405 bytes";
  }
  EXPECT_EQ(attributes("LONG.TXT"), attr_hidden | attr_archive);
  // The listing must agree with the single query above even for a value of this length.
  EXPECT_EQ(find_one("LONG.TXT").attrib, attr_hidden | attr_archive);
}

// The credentials the layer works with are read when it is configured.
class DosUserTest : public DosFilesTest {
 protected:
  // The order matters: configure reads the credentials, so act_as has to come first. Configuring
  // also leaves C as the single mapped drive, with its root as the current directory.
  void run_as(const HostCredentials& who) {
    sim.fs.act_as(who);
    dos.configure({{'C', sim.drive_dir('C').string()}}, sim.drive_dir('C').string());
  }
};

TEST_F(DosUserTest, ReadOnlyIsWhatTheUserRunningTheProgramCannotWrite) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving files other owners needs root";
  // The members are the user, the group and the further groups; alice_in_staff differs from alice
  // only by belonging to group 50.
  const HostCredentials root{0, 0, {}};
  const HostCredentials alice{1000, 1000, {}};
  const HostCredentials alice_in_staff{1000, 1000, {50}};
  struct Case {
    const char* what;
    uid_t owner;
    gid_t group;
    unsigned mode;
    HostCredentials who;
    bool read_only;
  };
  // One class of mode bits decides, the first that matches: owner, then group, then others. With
  // 0464 the owner is refused although her group may write, and with 0646 a group member is
  // refused although others may. The superuser could write anything, so for that user a file is
  // read-only only if no write bit is set at all: 0444 is, 0644 is not.
  const Case cases[] = {
      {"another's file that only its owner may write", 0, 0, 0644, alice, true},
      {"another's file anyone may write", 0, 0, 0666, alice, false},
      {"one's own file without a write bit", 1000, 1000, 0444, alice, true},
      {"one's own writable file", 1000, 1000, 0644, alice, false},
      {"one's own file that only the group may write", 1000, 50, 0464, alice_in_staff, true},
      {"the group's file the group may write", 0, 50, 0664, alice_in_staff, false},
      {"the group's file only its owner may write", 0, 50, 0644, alice_in_staff, true},
      {"the group's file only others may write", 0, 50, 0646, alice_in_staff, true},
      {"a file of a group one is not in", 0, 50, 0664, alice, true},
      {"the superuser and a file without a write bit", 1000, 1000, 0444, root, true},
      {"the superuser and another's file", 1000, 1000, 0644, root, false},
  };
  for (const Case& c : cases) {
    make_file("f.txt");
    ASSERT_EQ(::chown(host("f.txt").c_str(), c.owner, c.group), 0);
    // The mode is set explicitly because the one make_file leaves depends on the umask.
    ASSERT_EQ(::chmod(host("f.txt").c_str(), c.mode), 0);
    run_as(c.who);
    // The bit is checked both in a search result and in a direct query, since both have to apply
    // the same rule.
    EXPECT_EQ((find_one("F.TXT").attrib & attr_read_only) != 0, c.read_only) << c.what;
    EXPECT_EQ((attributes("F.TXT") & attr_read_only) != 0, c.read_only) << c.what;
    // Removed so that the next row starts with a new file and not with the owner and mode of this
    // one.
    fs::remove(host("f.txt"));
  }
}

// Linux lets a user write a user extended attribute only with write permission on the file. A
// read-only file has no write bit, so changing its hidden bit takes more than the one attribute
// call, and a superuser would not notice the difference.
TEST_F(DosUserTest, AnOrdinaryUserChangesTheAttributesOfTheirReadOnlyFile) {
  if (::geteuid() == 0) {
    GTEST_SKIP() << "the superuser writes extended attributes of any file: this runs as an ordinary user";
  }
  make_file("f.txt");
  if (::setxattr(host("f.txt").c_str(), "user.DOSATTRIB", "0x20", 4, 0) != 0) {
    GTEST_SKIP() << "this file system keeps no user extended attributes";
  }
  ASSERT_TRUE(dos.set_attributes("F.TXT", attr_read_only | attr_archive));
  // Each step starts from the state the previous one left, so the list covers read-only staying,
  // going, coming and staying again while the other bits change.
  const std::uint8_t steps[] = {
      attr_read_only | attr_hidden | attr_archive,  // H added to a read-only file
      attr_hidden | attr_system,                    // R cleared while S is set
      attr_read_only | attr_system,                 // R set while H and A go
      attr_read_only,
      0,
  };
  for (const std::uint8_t set : steps) {
    ASSERT_TRUE(dos.set_attributes("F.TXT", set)) << int(set);
    EXPECT_EQ(attributes("F.TXT"), set) << int(set);
    const bool writable = (fs::status(host("f.txt")).permissions() & fs::perms::owner_write) != fs::perms::none;
    // The host mode has to end up matching the requested bit, so a write bit lent for the change
    // must not remain.
    EXPECT_EQ(writable, (set & attr_read_only) == 0) << int(set);
  }
  // A change that cannot be made leaves the file as it was.
  ASSERT_TRUE(dos.set_attributes("F.TXT", attr_read_only | attr_archive));
  // With the mode frozen, the extended attribute of this read-only file cannot be reached. The
  // call has to fail, and both stores are checked afterwards for half a change.
  sim.fs.fail_chmod(EPERM);
  EXPECT_FALSE(dos.set_attributes("F.TXT", attr_read_only | attr_hidden | attr_archive));
  sim.fs.clear();
  EXPECT_EQ(attributes("F.TXT"), attr_read_only | attr_archive);
  EXPECT_EQ(xattr_of(host("f.txt")), "0x20");
  EXPECT_EQ(fs::status(host("f.txt")).permissions() & fs::perms(0222), fs::perms::none);
}

TEST_F(DosFilesTest, CreatedAndWrittenFilesGetTheArchiveBit) {
  if (!drive_keeps_xattrs()) GTEST_SKIP() << "the file system of the drive keeps no user extended attributes";
  make_file("old.txt", "x");
  // Archive is taken off first, so that its return can be seen.
  ASSERT_TRUE(dos.set_attributes("OLD.TXT", attr_hidden));
  int h = dos.open("OLD.TXT", open_read);
  EXPECT_TRUE(dos.close(h));
  EXPECT_EQ(attributes("OLD.TXT"), attr_hidden);  // reading changes nothing
  h = dos.open("OLD.TXT", open_write);
  EXPECT_EQ(dos.write(h, "y", 1), 1);
  EXPECT_TRUE(dos.close(h));
  // Archive is added to what the file had; hidden stays.
  EXPECT_EQ(attributes("OLD.TXT"), attr_hidden | attr_archive);
  ASSERT_TRUE(dos.set_attributes("OLD.TXT", 0));
  // Creating over an existing file sets archive even though nothing is written through the handle.
  h = dos.create("OLD.TXT", 0);
  EXPECT_TRUE(dos.close(h));
  EXPECT_EQ(attributes("OLD.TXT"), attr_archive);
  // Read-only applies to later opens. The handle that created the file may still write, and
  // archive is added to the attributes asked for.
  h = dos.create("NEW.TXT", attr_read_only | attr_hidden);
  EXPECT_EQ(dos.write(h, "still writable", 14), 14);
  EXPECT_TRUE(dos.close(h));
  EXPECT_EQ(attributes("NEW.TXT"), attr_read_only | attr_hidden | attr_archive);
  // Created over a hidden system file, a file has the attributes it was created with.
  ASSERT_TRUE(dos.set_attributes("OLD.TXT", attr_hidden | attr_system));
  // Unlike a write, a create does not keep the old attributes: hidden and system are gone.
  h = dos.create("OLD.TXT", 0);
  EXPECT_TRUE(dos.close(h));
  EXPECT_EQ(attributes("OLD.TXT"), attr_archive);
}

// Setting read-only needs the mode and setting hidden needs the extended attribute. When the mode
// cannot change, the other store must not keep the new value either, so the file stays at system
// alone, "0x4".
TEST_F(DosFilesTest, AModeThatCannotChangeLeavesEveryAttributeAsItWas) {
  if (!drive_keeps_xattrs()) GTEST_SKIP() << "the file system of the drive keeps no user extended attributes";
  make_file("f.txt");
  ASSERT_TRUE(dos.set_attributes("F.TXT", attr_system));
  sim.fs.fail_chmod(EPERM);  // another owner's file that we may write
  EXPECT_FALSE(dos.set_attributes("F.TXT", attr_read_only | attr_hidden | attr_archive));
  EXPECT_EQ(error(), dos_access_denied);
  EXPECT_EQ(attributes("F.TXT"), attr_system);
  EXPECT_EQ(xattr_of(host("f.txt")), "0x4");
  EXPECT_TRUE(fs::exists(host("f.txt")));
}

TEST_F(DosFilesTest, WithoutExtendedAttributesOnlyReadOnlyCanChange) {
  make_file("f.txt");
  sim.fs.set_without_xattrs(true);
  // With nowhere to store a value, a file reads as the default, archive.
  EXPECT_EQ(attributes("F.TXT"), attr_archive);
  EXPECT_FALSE(dos.set_attributes("F.TXT", attr_hidden | attr_archive));
  EXPECT_EQ(error(), dos_access_denied);
  EXPECT_FALSE(dos.set_attributes("F.TXT", attr_read_only));  // clears A: refused, R untouched
  EXPECT_EQ(attributes("F.TXT"), attr_archive);
  // This request can be met: read-only goes into the mode, and archive is what the file reads as
  // anyway, so nothing has to be stored. Hidden, or the absence of archive, could not be kept.
  EXPECT_TRUE(dos.set_attributes("F.TXT", attr_read_only | attr_archive));
  EXPECT_EQ(attributes("F.TXT"), attr_read_only | attr_archive);
  EXPECT_TRUE(dos.set_attributes("F.TXT", attr_archive));
  EXPECT_EQ(attributes("F.TXT"), attr_archive);
}

// The same rules as with the simulated lack of attributes, on a file system that really has none.
TEST_F(DosFilesTest, WithoutExtendedAttributesOnARealFileSystem) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a file system without extended attributes needs root";
  // Mounted inside drive C's directory, so that the file is reached by the DOS path RAMFS\F.TXT.
  const fs::path mount_point = host("ramfs");
  fs::create_directory(mount_point);
  if (::mount("ramfs", mount_point.c_str(), "ramfs", 0, nullptr) != 0) GTEST_SKIP() << "cannot mount ramfs here";
  make_file("ramfs/f.txt");
  EXPECT_EQ(attributes("RAMFS\\F.TXT"), attr_archive);
  EXPECT_FALSE(dos.set_attributes("RAMFS\\F.TXT", attr_hidden | attr_archive));
  EXPECT_EQ(error(), dos_access_denied);
  EXPECT_TRUE(dos.set_attributes("RAMFS\\F.TXT", attr_read_only | attr_archive));
  EXPECT_EQ(attributes("RAMFS\\F.TXT"), attr_read_only | attr_archive);
  ::umount2(mount_point.c_str(), MNT_DETACH);
}

// The date packs the years since 1980, the month and the day; the time packs hours, minutes and
// half seconds. Seven bits for the year end at 1980 + 127 = 2107, and moments outside the range
// take the nearest limit.
TEST(DosStamps, LimitsAndTwoSecondRounding) {
  struct Case {
    std::time_t when;
    DosStamp stamp;
  };
  // 7 March 1991 has the year 1991 - 1980 = 11, and 14:05:07 stores 7 / 2 = 3, which means 6
  // seconds. Rounding is downwards, so one second past midnight gives the same stamp as midnight.
  // Moments are built with local_time because the stamp holds local time.
  const Case cases[] = {
      {local_time(1979, 12, 31, 23, 59, 59), dos_stamp_first},
      {local_time(1970, 1, 2, 0, 0, 0), dos_stamp_first},
      {-100000000, dos_stamp_first},
      {local_time(1980, 1, 1, 0, 0, 0), {0x0021, 0}},
      {local_time(1980, 1, 1, 0, 0, 1), {0x0021, 0}},
      {local_time(1991, 3, 7, 14, 5, 7), {(11 << 9) | (3 << 5) | 7, (14 << 11) | (5 << 5) | 3}},
      {local_time(2003, 12, 31, 0, 15, 58), {(23 << 9) | (12 << 5) | 31, (0 << 11) | (15 << 5) | 29}},
      {local_time(2107, 12, 31, 23, 59, 58), dos_stamp_last},
      {local_time(2107, 12, 31, 23, 59, 59), dos_stamp_last},
      {local_time(2108, 1, 1, 0, 0, 0), dos_stamp_last},
      {local_time(2500, 6, 1, 12, 0, 0), dos_stamp_last},
  };
  for (const Case& c : cases) {
    const DosStamp got = dos_stamp(c.when);
    EXPECT_EQ(got.date, c.stamp.date) << c.when;
    EXPECT_EQ(got.time, c.stamp.time) << c.when;
  }
  // Back to the host: the same moment, seconds even.
  EXPECT_EQ(host_time(dos_stamp(local_time(1999, 8, 15, 9, 30, 41))), local_time(1999, 8, 15, 9, 30, 40));
}

TEST_F(DosFilesTest, ADateSetThroughAHandleIsRecordedAtClose) {
  make_file("f.txt", "x");
  const std::time_t before = local_time(2001, 2, 3, 4, 5, 6);
  // Access and modification time get the same value, without a fraction of a second.
  const struct timespec times[2] = {{before, 0}, {before, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, host("f.txt").c_str(), times, 0), 0);
  fs::permissions(host("f.txt"), fs::perms::owner_read);  // read-only: it opens for reading
  const int h = dos.open("F.TXT", open_read);
  ASSERT_GE(h, 0);
  std::uint16_t date = 0;
  std::uint16_t time = 0;
  ASSERT_TRUE(dos.file_time(h, date, time));
  // 2001 - 1980 = 21 for the year; in the time, 6 seconds are stored as 3.
  EXPECT_EQ(date, (21 << 9) | (2 << 5) | 3);
  EXPECT_EQ(time, (4 << 11) | (5 << 5) | 3);
  const std::uint16_t new_date = (12 << 9) | (2 << 5) | 29;  // 29 Feb 1992
  const std::uint16_t new_time = (13 << 11) | (5 << 5);      // 13:05:00
  // The handle was opened for reading and the file is read-only, yet the date may be set: this
  // needs no write access through the handle.
  ASSERT_TRUE(dos.set_file_time(h, new_date, new_time));
  // The handle answers with the new date at once, while stat still shows the old one; the date is
  // applied to the host file at the close.
  ASSERT_TRUE(dos.file_time(h, date, time));
  EXPECT_EQ(date, new_date);
  struct stat st;
  ASSERT_EQ(::stat(host("f.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, before);  // not yet
  ASSERT_TRUE(dos.close(h));
  ASSERT_EQ(::stat(host("f.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, local_time(1992, 2, 29, 13, 5, 0));
  // A search made after the close reports the stamp exactly as it was given, since its seconds
  // were already even.
  const FindData entry = find_one("F.TXT");
  EXPECT_EQ(entry.date, new_date);
  EXPECT_EQ(entry.time, new_time);
}

// The flag starts off. While it is on, closing a file that was written causes exactly one sync,
// and closing one that was just read causes none.
TEST_F(DosFilesTest, TheVerifyFlagFlushesWrittenFilesBeforeTheyClose) {
  EXPECT_FALSE(dos.verify());
  write_through_dos("A.TXT", "a");
  EXPECT_EQ(sim.fs.syncs, 0);
  dos.set_verify(true);
  EXPECT_TRUE(dos.verify());
  write_through_dos("B.TXT", "b");
  EXPECT_EQ(sim.fs.syncs, 1);
  EXPECT_EQ(read_through_dos("B.TXT"), "b");  // nothing written, nothing flushed
  EXPECT_EQ(sim.fs.syncs, 1);
}

// The listing showed a file under a name; the name now names another file.
class DosIdentityTest : public DosFilesTest {
 protected:
  // Another program writes a new file and renames it over the old one, as editors
  // do; the old file is still there while the new one is made, so their inodes
  // differ.
  void replace_behind_the_listing(const char* host_name, std::string_view content) {
    make_file(host_name, "listed");
    ASSERT_FALSE(find_all("*.*").empty());
    make_file("replacement.tmp", content);
    fs::rename(host("replacement.tmp"), host(host_name));
  }
};

// To the layer the listed file no longer exists, so the error is file not found, even though the
// host has a file of that name.
TEST_F(DosIdentityTest, DestructiveCallsRefuseANameWhoseFileWasReplaced) {
  struct Case {
    const char* what;
    std::function<bool()> call;
  };
  const Case cases[] = {
      {"delete", [&] { return dos.remove_file("VICTIM.TXT"); }},
      {"rename", [&] { return dos.rename("VICTIM.TXT", "OTHER.TXT"); }},
      {"set attributes", [&] { return dos.set_attributes("VICTIM.TXT", attr_hidden); }},
      {"create over it", [&] { return dos.create("VICTIM.TXT", 0) >= 0; }},
      // Opening it, even to read or to set its date, would reach the other file.
      {"open it", [&] {
         const int h = dos.open("VICTIM.TXT", open_read);
         // Closed if it did open, so that a failing row does not leave a handle behind for the
         // others.
         if (h >= 0) dos.close(h);
         return h >= 0;
       }},
  };
  for (const Case& c : cases) {
    // Run for each row because its search ties the name to a new file, which the following rename
    // then replaces again.
    replace_behind_the_listing("victim.txt", "replacement");
    EXPECT_FALSE(c.call()) << c.what;
    EXPECT_EQ(error(), dos_file_not_found) << c.what;
    // The content shows that the refusal came before any harm: a create would have emptied the
    // file.
    EXPECT_EQ(read_host(host("victim.txt")), "replacement") << c.what;
    EXPECT_EQ(fs::status(host("victim.txt")).permissions() & fs::perms::owner_write, fs::perms::owner_write);
  }
  // A fresh listing shows the new file, which can then be deleted.
  find_all("*.*");
  EXPECT_TRUE(dos.remove_file("VICTIM.TXT"));
}

TEST_F(DosIdentityTest, ADirectoryReplacedBehindTheListingIsNotRemoved) {
  fs::create_directory(host("dir"));
  find_all("*.*");
  // The new directory is made while the old one still exists, because a freed inode number could
  // be given out again and the two would look the same.
  fs::create_directory(host("dir.new"));
  fs::remove(host("dir"));
  fs::rename(host("dir.new"), host("dir"));
  EXPECT_FALSE(dos.remove_directory("DIR"));
  EXPECT_EQ(error(), dos_file_not_found);
  EXPECT_TRUE(fs::exists(host("dir")));
}

// The layer has to keep its own record current: after its own deletes, renames and creates a name
// may stand for another file than the one listed, and that must not count as a replacement.
TEST_F(DosIdentityTest, ChangesMadeThroughTheLayerDoNotTripIt) {
  if (!drive_keeps_xattrs()) GTEST_SKIP() << "the file system of the drive keeps no user extended attributes";
  make_file("a.txt", "a");
  make_file("b.txt", "b");
  find_all("*.*");
  ASSERT_TRUE(dos.remove_file("B.TXT"));
  // B.TXT was listed as the file just deleted and now names the former A.TXT, so the attribute
  // change that follows works only if the rename updated the record.
  ASSERT_TRUE(dos.rename("A.TXT", "B.TXT"));
  EXPECT_TRUE(dos.set_attributes("B.TXT", attr_hidden));
  // The name A.TXT was freed by the rename and gets a file the search never saw; changing and
  // deleting it must work all the same.
  write_through_dos("A.TXT", "new a");
  EXPECT_TRUE(dos.set_attributes("A.TXT", attr_archive));
  EXPECT_TRUE(dos.remove_file("A.TXT"));
  // A name the listing did not show at all has nothing to be checked against, nor
  // has a file the layer made and no search has reported since.
  make_file("late.txt", "l");
  EXPECT_TRUE(dos.remove_file("LATE.TXT"));
  // No search has reported MADE.TXT since it was written, so when another program's file takes its
  // name there is no listed file to compare, and the second write goes through.
  write_through_dos("MADE.TXT", "made");
  make_file("made.new", "theirs");
  fs::rename(host("made.new"), host("made.txt"));
  write_through_dos("MADE.TXT", "written over");
  EXPECT_EQ(read_host(host("made.txt")), "written over");
}

}  // namespace
}  // namespace corvina::platform
