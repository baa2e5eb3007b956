// Changes stay on their drive and on the file the listing showed: a symbolic link
// may be read through, but nothing is created, deleted, renamed, truncated or given
// new attributes outside the drive's directory, and a file replaced at the moment of
// a create over it is left whole.
#include <fcntl.h>

#include "platform/dos/dos_attributes.h"
#include "tests/platform/dos/dos_test_support.h"

namespace corvina::platform {
namespace {

namespace fs = testing::fs;

// Drive C with two ways out of it: AWAY is a link to a directory outside, LINK.TXT a link to a
// file there. MINE.TXT and SUB are ordinary entries of the drive for comparison.
class DosBoundaryTest : public testing::DosTest {
 protected:
  DosBoundaryTest() {
    fs::create_directories(outside);
    { std::ofstream(outside / "keep.txt") << "outside"; }
    fs::create_directory_symlink(outside, host("away"));
    fs::create_symlink(outside / "keep.txt", host("link.txt"));
    make_file("mine.txt", "mine");
    fs::create_directory(host("sub"));
    // Both directories are listed first, so the tests act on files that a listing has already
    // shown, as a program would after a search.
    find_all("*.*");
    find_all("AWAY\\*.*");
  }

  // Initialised before the constructor body runs, and after the base class that supplies sim.
  const fs::path outside = sim.root / "elsewhere";
};

TEST_F(DosBoundaryTest, LinksOutsideTheDriveCanBeReadThrough) {
  EXPECT_EQ(read_through_dos("AWAY\\KEEP.TXT"), "outside");
  EXPECT_EQ(read_through_dos("LINK.TXT"), "outside");
  EXPECT_EQ(find_all("AWAY\\*.*"), (std::vector<std::string>{".", "..", "KEEP.TXT"}));
}

TEST_F(DosBoundaryTest, NoChangeLandsOutsideTheDrive) {
  // A call returns true when the change went through, so each one must return false and leave the
  // given DOS error behind.
  struct Case {
    const char* what;
    std::function<bool()> call;
    int error;
  };
  // The error tells where the way out lies. A directory on the path that leads outside gives path
  // not found; a final name that is itself a link gives access denied. Opening a file there to
  // write is the exception: the path may be followed for reading, so the refusal is access denied.
  const Case cases[] = {
      {"create in a linked directory", [&] { return dos.create("AWAY\\NEW.TXT", 0) >= 0; }, dos_path_not_found},
      {"create over a file there", [&] { return dos.create("AWAY\\KEEP.TXT", 0) >= 0; }, dos_path_not_found},
      {"create over a linked file", [&] { return dos.create("LINK.TXT", 0) >= 0; }, dos_access_denied},
      {"make a directory there", [&] { return dos.make_directory("AWAY\\NEWDIR"); }, dos_path_not_found},
      {"delete there", [&] { return dos.remove_file("AWAY\\KEEP.TXT"); }, dos_path_not_found},
      {"move a file there", [&] { return dos.rename("MINE.TXT", "AWAY\\MINE.TXT"); }, dos_path_not_found},
      {"move a file from there", [&] { return dos.rename("AWAY\\KEEP.TXT", "TAKEN.TXT"); }, dos_path_not_found},
      {"set attributes there", [&] { return dos.set_attributes("AWAY\\KEEP.TXT", attr_read_only); },
       dos_path_not_found},
      {"set attributes of a linked file", [&] { return dos.set_attributes("LINK.TXT", attr_read_only); },
       dos_access_denied},
      {"open a linked file to write", [&] { return dos.open("LINK.TXT", open_write) >= 0; }, dos_access_denied},
      {"open a linked file to read and write", [&] { return dos.open("LINK.TXT", open_read_write) >= 0; },
       dos_access_denied},
      {"open a file there to write", [&] { return dos.open("AWAY\\KEEP.TXT", open_write) >= 0; }, dos_access_denied},
      {"set the date of a linked file", [&] {
         // Opening to read succeeds through the link, so the refusal has to come from setting the
         // date. The error is looked at only after the close, which therefore must not clear it.
         const int h = dos.open("LINK.TXT", open_read);
         const bool set = dos.set_file_time(h, 0x0021, 0);
         dos.close(h);
         return set;
       }, dos_access_denied},
  };
  // Taken once before the first case: the first case to fail is the one that touched the file.
  const auto outside_time = fs::last_write_time(outside / "keep.txt");
  for (const Case& c : cases) {
    EXPECT_FALSE(c.call()) << c.what;
    EXPECT_EQ(error(), c.error) << c.what;
    std::vector<std::string> there;
    for (const auto& entry : fs::directory_iterator(outside)) there.push_back(entry.path().filename());
    EXPECT_EQ(there, std::vector<std::string>{"keep.txt"}) << c.what;
    EXPECT_EQ(read_host(outside / "keep.txt"), "outside") << c.what;
    // A read-only attribute that reached the host file could show as a lost write permission,
    // which the content check would miss.
    EXPECT_EQ(fs::status(outside / "keep.txt").permissions() & fs::perms::owner_write, fs::perms::owner_write)
        << c.what;
    EXPECT_EQ(fs::last_write_time(outside / "keep.txt"), outside_time) << c.what;
  }
  // The refused moves must leave the source in place and no half-made target.
  EXPECT_EQ(read_host(host("mine.txt")), "mine");
  EXPECT_FALSE(fs::exists(host("taken.txt")));
}

TEST_F(DosBoundaryTest, ALinkItselfIsTheDrivesToRenameAndDelete) {
  ASSERT_TRUE(dos.rename("LINK.TXT", "SUB\\LINK2.TXT"));
  EXPECT_TRUE(fs::is_symlink(host("sub/link2.txt")));
  ASSERT_TRUE(dos.remove_file("SUB\\LINK2.TXT"));
  // Asks about the link itself. A plain exists() follows links and would also say no for a link
  // left behind with a missing target.
  EXPECT_FALSE(fs::exists(fs::symlink_status(host("sub/link2.txt"))));
  EXPECT_EQ(read_host(outside / "keep.txt"), "outside");
  // Inside the drive a link to a directory of the drive is as good as the directory.
  fs::create_directory_symlink(host("sub"), host("alias"));
  EXPECT_GE(dos.create("ALIAS\\NEW.TXT", 0), 0);
  EXPECT_TRUE(fs::exists(host("sub/new.txt")));
}

// A link from one drive into another is a normal thing to follow: every change
// through it lands in a drive.
class DosTwoDriveTest : public testing::DosTest {
 protected:
  DosTwoDriveTest() : DosTest(two_drives()) {
    make_file("there.txt", "on D", 'D');
    fs::create_directory(host("folder", 'D'));
    fs::create_symlink(host("there.txt", 'D'), host("tod.txt"));
    fs::create_directory_symlink(host("folder", 'D'), host("tofold"));
    find_all("*.*");
    find_all("TOFOLD\\*.*");
  }
  // Static because it is called to build the argument of the base class, before there is an
  // object.
  static sim::SimOptions two_drives() {
    sim::SimOptions options;
    options.drives = "CD";
    return options;
  }
};

TEST_F(DosTwoDriveTest, ChangesThroughALinkIntoAnotherDriveAreAllowed) {
  // The same kind of open is refused for LINK.TXT in the other fixture; what differs is that this
  // link ends inside a drive.
  const int h = dos.open("TOD.TXT", open_read_write);
  ASSERT_GE(h, 0);
  // As long as the old text "on D" and different only in case, so the content shows that the write
  // happened without relying on truncation.
  EXPECT_EQ(dos.write(h, "ON D", 4), 4);
  // A packed DOS date: years since the base year from bit 9, month from bit 5, day in the low
  // bits.
  EXPECT_TRUE(dos.set_file_time(h, (30 << 9) | (1 << 5) | 2, 0));
  EXPECT_TRUE(dos.close(h));
  EXPECT_EQ(read_host(host("there.txt", 'D')), "ON D");
  EXPECT_TRUE(dos.set_attributes("TOD.TXT", attr_read_only | attr_archive));
  // Takes read-only off again, which also shows that a read-only file still accepts new
  // attributes.
  EXPECT_TRUE(dos.set_attributes("TOD.TXT", attr_archive));
  const int made = dos.create("TOFOLD\\NEW.TXT", 0);
  ASSERT_GE(made, 0) << error();
  EXPECT_TRUE(dos.close(made));
  EXPECT_TRUE(fs::exists(host("folder/new.txt", 'D')));
}

TEST_F(DosBoundaryTest, ACreateOverAFileReplacedAtThatMomentLeavesItWhole) {
  // Another program puts a new file in place between the identity check and the open.
  bool replaced = false;
  sim.fs.before_open([&](const std::string& path, int) {
    // The hook runs before opens of other files too, so it waits for this path. The flag makes it
    // act once; without it the second create below would meet another replacement.
    if (replaced || path != host("mine.txt").string()) return;
    replaced = true;
    make_file("swap.tmp", "replacement");
    fs::rename(host("swap.tmp"), host("mine.txt"));
  });
  EXPECT_LT(dos.create("MINE.TXT", 0), 0);
  // Proves that the swap took place, so the failure above is not due to something else.
  EXPECT_TRUE(replaced);
  EXPECT_EQ(error(), dos_file_not_found);
  EXPECT_EQ(read_host(host("mine.txt")), "replacement");
  // The file the listing showed is truncated as asked.
  find_all("*.*");
  // The new listing has recorded the replacement as the file of this name, so the same call now
  // succeeds.
  const int h = dos.create("MINE.TXT", 0);
  ASSERT_GE(h, 0);
  EXPECT_EQ(dos.write(h, "new", 3), 3);
  EXPECT_TRUE(dos.close(h));
  // Shorter than "replacement" on purpose: without truncation the file would read "newlacement".
  EXPECT_EQ(read_host(host("mine.txt")), "new");
}

}  // namespace
}  // namespace corvina::platform
