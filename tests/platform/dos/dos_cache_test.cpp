// The tables the DOS services keep of the directories they read: reused while a
// directory is unchanged, read again when it changes, names that stay with their
// files for the run of the program, the identity check however many directories were
// read since, and the memory they keep.
#include "platform/dos/dir_cache.h"

#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <set>

#include "tests/platform/dos/dos_test_support.h"

namespace corvina::platform {
namespace {

namespace fs = testing::fs;

// Enough long names that their table passes the bound on the tables kept.
constexpr int past_the_bound = 12'000;

class DosCacheTest : public testing::DosTest {
 protected:
  // Lists a directory so large that the tables of the directories not shown on a
  // drive give way.
  void crowd_out() {
    if (!fs::exists(host("crowd"))) make_many("crowd", past_the_bound);
    FindData dta;
    ASSERT_TRUE(dos.find_first("\\CROWD\\*.*", 0x37, dta));
    while (dos.find_next(dta)) {
    }
  }
  // Another program puts a new file in place of an old one, as editors save.
  void replace(const std::string& relative, std::string_view content) {
    make_file(relative + ".new", content);
    fs::rename(host(relative + ".new"), host(relative));
  }
};

TEST_F(DosCacheTest, AnUnchangedDirectoryIsReadOnceForEveryCallOnItsFiles) {
  std::vector<std::string> hosts;
  for (int i = 0; i < 150; ++i) hosts.push_back("f" + std::to_string(i) + ".txt");
  for (int i = 0; i < 150; ++i) hosts.push_back("Long Name " + std::to_string(i) + ".txt");
  for (const std::string& name : hosts) make_file(name, name);
  const std::vector<std::string> names = find_all("*.*");
  ASSERT_EQ(names.size(), hosts.size());
  const int listings = sim.fs.listings;
  for (const std::string& name : names) {
    const int h = dos.open(name, open_read);
    ASSERT_GE(h, 0) << name;
    EXPECT_TRUE(dos.close(h));
    std::uint8_t attrs = 0;
    EXPECT_TRUE(dos.get_attributes(name, attrs)) << name;
    EXPECT_TRUE(dos.remove_file(name)) << name;
  }
  EXPECT_EQ(sim.fs.listings, listings) << "a call on one file read its directory again";
  EXPECT_TRUE(find_all("*.*").empty());
  EXPECT_TRUE(fs::is_empty(sim.drive_dir('C')));
}

TEST_F(DosCacheTest, WhatAnotherProgramChangesIsSeenAtOnce) {
  make_file("old.txt", "old");
  make_file("sub/inner.txt", "inner");
  find_all("*.*");
  find_all("SUB\\*.*");
  make_file("new.txt", "new");
  fs::remove(host("old.txt"));
  fs::rename(host("sub/inner.txt"), host("sub/moved.txt"));
  EXPECT_EQ(read_through_dos("NEW.TXT"), "new");
  EXPECT_LT(dos.open("OLD.TXT", open_read), 0);
  EXPECT_EQ(error(), dos_file_not_found);
  EXPECT_EQ(read_through_dos("SUB\\MOVED.TXT"), "inner");
  EXPECT_EQ(find_all("*.*"), (std::vector<std::string>{"NEW.TXT", "SUB"}));
  EXPECT_EQ(find_all("SUB\\*.*"), (std::vector<std::string>{".", "..", "MOVED.TXT"}));
  // Sizes and dates come from the file as it is when a search reaches it.
  make_file("new.txt", "much longer now");
  EXPECT_EQ(find_one("NEW.TXT").size, 15u);
}

// A file system whose clock is coarse gives a change in the same instant as the last
// look the same change times: the watch on the directory tells of it, and without a
// watch a search over the directory reads it again while its times are recent.
TEST_F(DosCacheTest, AChangeInTheSameInstantAsTheLastLookIsSeen) {
  sim.fs.set_coarse_times(true);
  make_file("old.txt", "old");
  find_all("*.*");
  make_file("new.txt", "new");
  EXPECT_EQ(read_through_dos("NEW.TXT"), "new");
  // Changes the host dropped: every table is read again.
  fs::remove(host("new.txt"));
  sim.fs.lose_changes();
  EXPECT_LT(dos.open("NEW.TXT", open_read), 0);
  EXPECT_EQ(error(), dos_file_not_found);
}

TEST_F(DosCacheTest, WithoutWatchesASearchReadsARecentlyChangedDirectoryAgain) {
  sim.fs.set_without_watches(true);
  sim.fs.set_coarse_times(true);
  make_file("old.txt", "old");
  find_all("*.*");
  make_file("new.txt", "new");
  EXPECT_EQ(find_all("*.*"), (std::vector<std::string>{"NEW.TXT", "OLD.TXT"}));
  EXPECT_EQ(read_through_dos("NEW.TXT"), "new");
}

TEST_F(DosCacheTest, AChangeThroughOnePathShowsThroughAnother) {
  make_file("real/a.txt", "a");
  fs::create_directory_symlink(host("real"), host("other"));
  find_all("REAL\\*.*");
  find_all("OTHER\\*.*");
  ASSERT_TRUE(dos.remove_file("REAL\\A.TXT"));
  EXPECT_LT(dos.open("OTHER\\A.TXT", open_read), 0);
  EXPECT_EQ(error(), dos_file_not_found);
  EXPECT_EQ(find_all("OTHER\\*.*"), (std::vector<std::string>{".", ".."}));
  write_through_dos("OTHER\\B.TXT", "b");
  EXPECT_EQ(read_through_dos("REAL\\B.TXT"), "b");
}

TEST_F(DosCacheTest, ADirectoryThatCanNoLongerBeReadIsNotListedFromMemory) {
  if (::geteuid() == 0) GTEST_SKIP() << "the superuser reads every directory: this runs as an ordinary user";
  make_file("closed/a.txt", "a");
  ASSERT_EQ(find_all("CLOSED\\*.*").size(), 3u);
  fs::permissions(host("closed"), fs::perms::none);
  FindData dta;
  EXPECT_FALSE(dos.find_first("CLOSED\\*.*", 0x37, dta));
  EXPECT_EQ(error(), dos_access_denied);
  fs::permissions(host("closed"), fs::perms::owner_all);
  EXPECT_EQ(find_all("CLOSED\\*.*").size(), 3u);
}

TEST_F(DosCacheTest, ANameKeepsItsAliasWhateverArrivesLater) {
  const auto [first, second] = testing::colliding_names();
  make_file(second, "second");
  const FcbName usual = alias_form(second, 1);
  ASSERT_EQ(find_all("*.*"), std::vector<std::string>{dos_text(usual)});
  // The newcomer would take the usual alias by byte order; it takes the second form.
  make_file(first, "first");
  const std::vector<std::string> names = find_all("*.*");
  EXPECT_NE(std::find(names.begin(), names.end(), dos_text(usual)), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), dos_text(alias_form(first, 2))), names.end());
  EXPECT_EQ(read_through_dos(dos_text(usual)), "second");
  EXPECT_EQ(read_through_dos(dos_text(alias_form(first, 2))), "first");

  // A new run of the program knows nothing of it: byte order decides again.
  dos.configure({{'C', sim.drive_dir('C').string()}}, sim.drive_dir('C').string());
  EXPECT_EQ(read_through_dos(dos_text(usual)), "first");
}

TEST_F(DosCacheTest, ANameKeepsItsAliasAfterItsTableWasGivenUp) {
  const auto [first, second] = testing::colliding_names("Holiday photo ");
  make_file("pics/" + second, "second");
  const FcbName usual = alias_form(second, 1);
  ASSERT_EQ(find_all("PICS\\*.*"), (std::vector<std::string>{".", "..", dos_text(usual)}));
  crowd_out();
  make_file("pics/" + first, "first");
  find_all("PICS\\*.*");
  EXPECT_EQ(read_through_dos("PICS\\" + dos_text(usual)), "second");
}

TEST_F(DosCacheTest, AnAliasThatFreesUpNamesNoOtherFile) {
  const auto [first, second] = testing::colliding_names();
  make_file(first, "first");
  make_file(second, "second");
  const std::string usual = dos_text(alias_form(first, 1));
  const std::string other = dos_text(alias_form(second, 2));
  ASSERT_EQ(find_all("*.*").size(), 2u);
  fs::remove(host(first));
  // The file that showed the other alias keeps it; the freed name opens nothing.
  EXPECT_LT(dos.open(usual, open_read), 0);
  EXPECT_EQ(error(), dos_file_not_found);
  EXPECT_EQ(read_through_dos(other), "second");
  EXPECT_EQ(find_all("*.*"), std::vector<std::string>{other});
}

TEST_F(DosCacheTest, AReplacedFileIsRefusedHoweverManyDirectoriesWereReadSince) {
  make_file("victim.txt", "listed");
  make_file("sub/victim.txt", "listed");
  find_all("*.*");
  find_all("SUB\\*.*");
  for (int i = 0; i < 20; ++i) {
    make_file("d" + std::to_string(i) + "/x.txt");
    find_all("D" + std::to_string(i) + "\\*.*");
  }
  crowd_out();
  replace("victim.txt", "replacement");
  replace("sub/victim.txt", "replacement");
  for (const char* name : {"VICTIM.TXT", "SUB\\VICTIM.TXT"}) {
    EXPECT_FALSE(dos.remove_file(name)) << name;
    EXPECT_EQ(error(), dos_file_not_found) << name;
    EXPECT_LT(dos.open(name, open_read), 0) << name;
  }
  EXPECT_EQ(read_host(host("victim.txt")), "replacement");
  EXPECT_EQ(read_host(host("sub/victim.txt")), "replacement");
}

TEST_F(DosCacheTest, TheDirectoriesOnTheWayToTheOneShownStay) {
  make_many("big", past_the_bound);
  make_file("big/sub/x.txt", "x");
  ASSERT_TRUE(dos.change_directory("BIG\\SUB"));
  find_all("*.*");
  crowd_out();
  const int listings = sim.fs.listings;
  EXPECT_EQ(read_through_dos("C:\\BIG\\SUB\\X.TXT"), "x");
  EXPECT_EQ(sim.fs.listings, listings) << "a directory on the way was read again";
}

TEST_F(DosCacheTest, ASearchGoesOnAfterItsTableWasGivenUp) {
  for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt"}) make_file(std::string("few/") + name);
  FindData dta;
  ASSERT_TRUE(dos.find_first("FEW\\*.TXT", 0x37, dta));
  std::vector<std::string> seen{dta.name};
  ASSERT_TRUE(dos.find_next(dta));
  seen.emplace_back(dta.name);
  FindData other;
  ASSERT_TRUE(dos.find_first("*.*", 0x37, other));
  crowd_out();
  while (dos.find_next(dta)) seen.emplace_back(dta.name);
  EXPECT_EQ(seen, (std::vector<std::string>{"A.TXT", "B.TXT", "C.TXT", "D.TXT"}));
}

TEST_F(DosCacheTest, AnAttributeSetByAnotherProgramShowsAtOnce) {
  make_file("plain.txt");
  ASSERT_EQ(find_one("PLAIN.TXT").attrib, attr_archive);
  if (::setxattr(host("plain.txt").c_str(), "user.DOSATTRIB", "0x22", 4, 0) != 0) {
    GTEST_SKIP() << "this file system keeps no user extended attributes";
  }
  EXPECT_EQ(find_one("PLAIN.TXT").attrib, attr_hidden | attr_archive);
}

// The store itself: bounds, pins and memos.
std::shared_ptr<DirTable> table_of(const std::string& dir, int count) {
  std::vector<std::string> hosts;
  for (int i = 0; i < count; ++i) hosts.push_back("entry number " + std::to_string(i) + ".dat");
  std::vector<std::string_view> views(hosts.begin(), hosts.end());
  std::vector<std::uint8_t> types(hosts.size(), 0);
  return std::make_shared<DirTable>(dir, views, types, std::span<const KeptName>{});
}

TEST(DirCache, KeepsTheDirectoriesShownAndGivesUpTheOthersPastItsBound) {
  constexpr std::size_t bound = 256 * 1024;
  DirCache cache(bound, bound);
  cache.pin({"/shown"});
  cache.insert(table_of("/shown", 5000));
  cache.insert(table_of("/big", 5000));
  // The newest table stays even past the bound, while it is in use.
  EXPECT_NE(cache.find("/big"), nullptr);
  EXPECT_GT(cache.table_bytes(), bound);
  cache.insert(table_of("/small", 10));
  EXPECT_EQ(cache.find("/big"), nullptr);
  EXPECT_NE(cache.find("/small"), nullptr);
  EXPECT_NE(cache.find("/shown"), nullptr) << "a shown directory is never given up";
  EXPECT_LE(cache.table_bytes(), bound);
  // Leaving the shown directory lets it go like any other.
  cache.pin({"/small"});
  EXPECT_EQ(cache.find("/shown"), nullptr);
  EXPECT_LE(cache.memo_bytes(), bound);
}

TEST(DirCache, AMemoRecallsTheNamesAndFilesOfATableGivenUp) {
  const auto [first, second] = testing::colliding_names();
  std::vector<std::string_view> hosts{second, "README.TXT", "readme.txt"};
  std::vector<std::uint8_t> types(3, 0);
  std::vector<KeptName> kept(3);
  // `second` showed the usual alias before `first` arrived; keep that.
  kept[0] = KeptName{true, alias_form(second, 1)};
  auto table = std::make_shared<DirTable>("/d", hosts, types, kept);
  table->entry(1).reported = true;
  table->entry(1).dev = 7;
  table->entry(1).ino = 99;
  DirCache cache(0, 1024 * 1024);
  cache.insert(table);
  cache.insert(table_of("/other", 1));  // past a bound of nothing: /d gives way
  ASSERT_EQ(cache.find("/d"), nullptr);
  table.reset();
  const NameMemo memo = cache.take_memo("/d");
  EXPECT_EQ(memo.recall(second).name, alias_form(second, 1));
  EXPECT_TRUE(memo.recall("README.TXT").held);
  const KeptName twin = memo.recall("readme.txt");
  ASSERT_TRUE(twin.held);
  EXPECT_NE(twin.name, natural_name("readme.txt")) << "the twin kept its alias";
  EXPECT_FALSE(memo.recall(first).held);
  FcbName readme;
  ASSERT_TRUE(parse_dos_name("README.TXT", readme, false));
  const NameMemo::Reported* shown = memo.reported_as(readme);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->ino, 99u);
  EXPECT_TRUE(cache.take_memo("/d").empty()) << "a memo is handed over once";
}

}  // namespace
}  // namespace corvina::platform
