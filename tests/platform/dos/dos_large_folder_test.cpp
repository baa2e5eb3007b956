// Searches in folders large enough that their entries are read ahead in batches, on
// several threads: every entry still shows what the host holds for it (attributes
// set by other programs included), and a disk fault on one entry is met as it is in
// a small folder. And the table of a large folder, laid out in the order of a search.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <map>
#include <string>

#include "platform/dos/dir_cache.h"
#include "platform/dos/dos_attributes.h"
#include "platform/dos/entry_read_ahead.h"
#include "tests/platform/dos/dos_test_support.h"

namespace corvina::platform {
namespace {

using testing::CriticalLog;

// More than one batch, so that a batch boundary lies inside the folder.
constexpr int folder_files = static_cast<int>(read_ahead_batch) + 900;

class DosLargeFolderTest : public testing::DosTest {
 protected:
  // f0000000.txt ... in BIG, all empty.
  void make_folder() {
    const testing::fs::path dir = host("big");
    testing::fs::create_directories(dir);
    for (int i = 0; i < folder_files; ++i) {
      const int fd = ::open(file(i).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
      ASSERT_GE(fd, 0) << file(i);
      ::close(fd);
    }
  }
  std::string file(int i) const {
    char name[16];
    std::snprintf(name, sizeof name, "f%07d.txt", i);
    return (host("big") / name).string();
  }
  static std::string dos_name(int i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%07d.TXT", i);
    return name;
  }
  // Every entry a search of BIG reports, by name.
  std::map<std::string, FindData> listing() {
    std::map<std::string, FindData> found;
    FindData dta;
    for (bool more = dos.find_first("BIG\\*.*", 0x37, dta); more; more = dos.find_next(dta)) found[dta.name] = dta;
    return found;
  }
};

TEST_F(DosLargeFolderTest, EveryEntryShowsTheAttributesAndFactsTheHostHolds) {
  if (!drive_keeps_xattrs()) GTEST_SKIP() << "the file system of the drive keeps no user extended attributes";
  make_folder();
  // Set by another program, straight on the host: first, last, either side of the
  // batch boundary and at the last share of a batch.
  const int batch = static_cast<int>(read_ahead_batch);
  const std::map<int, std::uint8_t> set = {{0, attr_hidden},
                                           {batch / 2, attr_system | attr_archive},
                                           {batch - 1, attr_hidden | attr_system},
                                           {batch, attr_hidden},
                                           {folder_files - 1, attr_system}};
  for (const auto& [i, bits] : set) {
    const std::string value = format_dos_attrib(bits);
    ASSERT_EQ(::setxattr(file(i).c_str(), dos_attrib_xattr, value.data(), value.size(), 0), 0);
  }
  const int read_only = batch + 7;
  ASSERT_EQ(::chmod(file(read_only).c_str(), 0444), 0);
  const int sized = batch + 100;
  ASSERT_EQ(::truncate(file(sized).c_str(), 1234), 0);
  testing::fs::create_directory(host("big/sub"));
  const std::string value = format_dos_attrib(attr_hidden);
  ASSERT_EQ(::setxattr(host("big/sub").c_str(), dos_attrib_xattr, value.data(), value.size(), 0), 0);
  testing::fs::create_symlink("nowhere", host("big/gone"));

  const std::map<std::string, FindData> found = listing();
  ASSERT_EQ(found.size(), static_cast<std::size_t>(folder_files) + 2 + 2);  // ".", "..", SUB, GONE
  for (int i = 0; i < folder_files; ++i) {
    const auto it = found.find(dos_name(i));
    ASSERT_NE(it, found.end()) << dos_name(i);
    std::uint8_t want = attr_archive;
    if (const auto s = set.find(i); s != set.end()) want = s->second;
    if (i == read_only) want |= attr_read_only;
    EXPECT_EQ(it->second.attrib, want) << dos_name(i);
    EXPECT_EQ(it->second.size, i == sized ? 1234u : 0u) << dos_name(i);
  }
  EXPECT_EQ(found.at("SUB").attrib, attr_directory | attr_hidden);
  EXPECT_EQ(found.at("GONE").attrib, attr_archive | attr_link);

  // Without the mask bits the hidden and system ones stay out, as in a small folder.
  int plain = 0;
  FindData dta;
  for (bool more = dos.find_first("BIG\\*.*", 0, dta); more; more = dos.find_next(dta)) {
    EXPECT_EQ(dta.attrib & (attr_hidden | attr_system | attr_directory), 0) << dta.name;
    ++plain;
  }
  EXPECT_EQ(plain, folder_files - static_cast<int>(set.size()) + 1);  // the hidden and system files out, GONE in
}

TEST_F(DosLargeFolderTest, AFaultOnOneEntryIsMetByTheSearchAsInASmallFolder) {
  make_folder();
  const int failing = static_cast<int>(read_ahead_batch) / 2 + 3;
  sim.fs.fail_paths(file(failing), EIO);
  CriticalLog::answer = CriticalAction::fail;
  std::vector<std::string> names;
  FindData dta;
  for (bool more = dos.find_first("BIG\\*.*", 0x37, dta); more; more = dos.find_next(dta)) names.emplace_back(dta.name);
  ASSERT_EQ(CriticalLog::seen.size(), 1u) << "the handler is asked once, for the entry";
  EXPECT_EQ(CriticalLog::seen[0].error, dos_read_fault);
  // The search reported every entry before the failing one, and stopped there.
  ASSERT_EQ(names.size(), static_cast<std::size_t>(failing) + 2);
  EXPECT_EQ(names.back(), dos_name(failing - 1));

  // Retry once the fault is gone: the entry is read again and the search goes on.
  sim.fs.clear();
  CriticalLog::reset();
  sim.fs.fail_paths(file(failing), EIO);
  CriticalLog::retries = 1;
  CriticalLog::before_retry = [&] { sim.fs.clear(); };
  names.clear();
  for (bool more = dos.find_first("BIG\\*.*", 0x37, dta); more; more = dos.find_next(dta)) names.emplace_back(dta.name);
  EXPECT_EQ(CriticalLog::seen.size(), 1u);
  EXPECT_EQ(names.size(), static_cast<std::size_t>(folder_files) + 2);
}

// A table lays its entries out in name order whatever order the host listed them
// in; each entry is still found by its DOS name and by its host name.
TEST(DirTableLayout, EntriesInNameOrderFoundByEitherName) {
  const auto [first, second] = testing::colliding_names();
  std::vector<std::string> hosts = {second, first, "readme.txt", "README.TXT", "zeta", "Alpha.doc"};
  for (int i = 0; i < 2000; ++i) hosts.push_back("file " + std::to_string((i * 7919) % 2000) + ".txt");
  const std::vector<std::string_view> views(hosts.begin(), hosts.end());
  const std::vector<std::uint8_t> types(hosts.size(), DT_REG);
  DirTable table("/d", views, types, {});
  ASSERT_EQ(table.size(), hosts.size());
  const std::span<const std::uint32_t> order = table.order();
  ASSERT_EQ(order.size(), hosts.size());
  for (std::uint32_t k = 0; k < table.size(); ++k) {
    EXPECT_EQ(order[k], k) << "laid out in name order";
    if (k > 0) {
      EXPECT_LT(std::string(table.name(k - 1).data(), 11), std::string(table.name(k).data(), 11));
    }
    EXPECT_EQ(table.find(table.name(k)), k) << dos_text(table.name(k));
    EXPECT_EQ(table.find_host(table.host(k)), k) << table.host(k);
  }
  for (const std::string& host : hosts) EXPECT_NE(table.find_host(host), DirTable::none) << host;
  // Of the colliding pair the first in byte order keeps the usual alias, as before.
  EXPECT_EQ(table.name(table.find_host(first)), alias_form(first, 1));
  FcbName readme;
  ASSERT_TRUE(parse_dos_name("README.TXT", readme, false));
  EXPECT_EQ(table.host(table.find(readme)), "README.TXT");
  // An entry added later is found and takes its place in the order.
  FcbName added;
  ASSERT_TRUE(parse_dos_name("AAA.TXT", added, false));
  const std::uint32_t i = table.add("aaa.txt", added, DT_REG);
  EXPECT_EQ(table.find(added), i);
  EXPECT_EQ(table.order()[0], i);
}

// Every host name is found, in a small table (which indexes them all) and in a large
// one (which finds most through the DOS names they give): names that show as their
// own short form or alias, the case twin and the colliding alias that show as another,
// a name kept from before, and entries removed and added again.
TEST(DirTableLayout, EachHostNameIsFoundWhateverItsDosName) {
  const auto [first, second] = testing::colliding_names();
  for (int fillers : {50, 20'000}) {
    SCOPED_TRACE(fillers);
    std::vector<std::string> hosts = {first, second, "readme.txt", "README.TXT", "Kept Long Name.txt", "plain.dat"};
    for (int i = 0; i < fillers; ++i) hosts.push_back(i % 2 == 0 ? "f" + std::to_string(i) + ".txt" : "Long file " + std::to_string(i) + ".text");
    const std::vector<std::string_view> views(hosts.begin(), hosts.end());
    const std::vector<std::uint8_t> types(hosts.size(), DT_REG);
    std::vector<KeptName> kept(hosts.size());
    FcbName kept_name;
    ASSERT_TRUE(parse_dos_name("KEPT.TXT", kept_name, false));
    kept[4] = KeptName{true, kept_name};
    DirTable table("/d", views, types, kept);
    for (const std::string& host : hosts) {
      const std::uint32_t found = table.find_host(host);
      ASSERT_NE(found, DirTable::none) << host;
      EXPECT_EQ(table.host(found), host);
      EXPECT_EQ(table.find(table.name(found)), found) << host;
    }
    EXPECT_EQ(table.name(table.find_host("Kept Long Name.txt")), kept_name);
    EXPECT_NE(table.name(table.find_host(second)), alias_form(second, 1)) << "the later of the pair shows as another";
    EXPECT_EQ(table.find_host("plain.DAT"), DirTable::none) << "host names are told apart by case";
    EXPECT_EQ(table.find_host("missing.txt"), DirTable::none);

    // Removed, a name is no longer found; added again, it is the new entry.
    for (const std::string& host : {std::string("plain.dat"), second, std::string("f0.txt")}) {
      const std::uint32_t before = table.find_host(host);
      const FcbName name = table.name(before);
      table.remove(before);
      EXPECT_EQ(table.find_host(host), DirTable::none) << host;
      EXPECT_EQ(table.find(name), DirTable::none) << host;
      const std::uint32_t again = table.add(host, name, DT_REG);
      EXPECT_EQ(table.find_host(host), again) << host;
      EXPECT_EQ(table.find(name), again) << host;
    }
    // Many added names grow the index; each is still found.
    for (int i = 0; i < 300; ++i) {
      const std::string host = "added " + std::to_string(i) + ".txt";
      const std::uint32_t added = table.add(host, alias_form(host, 3), DT_REG);
      ASSERT_EQ(table.find_host(host), added) << host;
    }
    EXPECT_NE(table.find_host("added 0.txt"), DirTable::none);
    EXPECT_NE(table.find_host(first), DirTable::none);
  }
}

}  // namespace
}  // namespace corvina::platform
