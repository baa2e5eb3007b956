// The DOS layer on real mounts: an NTFS image through ntfs-3g, a FAT image through
// fusefat and a folder through sshfs from a private sshd on 127.0.0.1. Each is
// mounted on drive F's folder of the simulated machine (tests/support/mount_drive.sh)
// and skipped, with the reason, where this machine cannot mount it.
#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <cstdlib>

#include "tests/platform/dos/dos_test_support.h"

namespace corvina::platform {
namespace {

using testing::CriticalLog;
namespace fs = testing::fs;

const std::string script = std::string(CORVINA_SOURCE_DIR) + "/tests/support/mount_drive.sh";

std::string quoted(const std::string& text) { return "'" + text + "'"; }

// Runs a shell command; its standard error comes back in `err`.
int run(const std::string& command, std::string* err = nullptr) {
  const std::string log = (fs::temp_directory_path() / ("mount-test-" + std::to_string(::getpid()) + ".err")).string();
  const int status = std::system((command + " 2>" + quoted(log)).c_str());
  if (err != nullptr) *err = test::read_file(log);
  fs::remove(log);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string output_of(const std::string& command) {
  std::string text;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    std::array<char, 512> buffer;
    for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) text.append(buffer.data(), n);
    ::pclose(pipe);
  }
  return text;
}

// A mount on a folder for the life of a test: taken down, with its work folder
// removed, whatever the test did.
class MountedDrive {
 public:
  MountedDrive(std::string kind, fs::path mount, std::string extra = {})
      : kind_(std::move(kind)), mount_(std::move(mount)) {
    char pattern[] = "corvina-mount-XXXXXX";
    const fs::path base = fs::temp_directory_path() / pattern;
    std::string templ = base.string();
    if (::mkdtemp(templ.data()) == nullptr) {
      reason_ = "no temporary folder";
      return;
    }
    work_ = templ;
    std::string err;
    const int rc = run(script + " " + kind_ + " " + quoted(mount_) + " " + quoted(work_) + " " + extra, &err);
    mounted_ = rc == 0;
    if (!mounted_) reason_ = kind_ + ": " + (err.empty() ? "mount failed" : err);
    if (rc != 0 && rc != 77) failed_ = true;
  }
  ~MountedDrive() { take_down(); fs::remove_all(work_); }
  MountedDrive(const MountedDrive&) = delete;
  MountedDrive& operator=(const MountedDrive&) = delete;

  bool mounted() const { return mounted_; }
  bool failed() const { return failed_; }
  const std::string& reason() const { return reason_; }
  const fs::path& work() const { return work_; }
  // Where a file on the drive is, seen from the other side: the server's folder for
  // sshfs, the mount itself for an image.
  fs::path server() const { return kind_ == "ssh" ? work_ / "server" : mount_; }
  void take_down() {
    if (!work_.empty()) run(script + " down " + quoted(mount_) + " " + quoted(work_));
    mounted_ = false;
  }

 private:
  std::string kind_;
  fs::path mount_;
  fs::path work_;
  bool mounted_ = false;
  bool failed_ = false;
  std::string reason_;
};

// Writes a file the way other programs replace one: a temporary name, then a rename
// over the old.
void replace_file(const fs::path& path, std::string_view content) {
  const fs::path temporary = path.parent_path() / "replacement.tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << content;
  }
  fs::rename(temporary, path);
}

class DosMountTest : public testing::DosTest, public ::testing::WithParamInterface<std::string> {
 protected:
  DosMountTest() : DosTest(sim::SimOptions{"CF", {}, 3, 0}) {}
  void SetUp() override {
    drive = std::make_unique<MountedDrive>(GetParam(), sim.drive_dir('F'), GetParam() == "fat" ? "1024" : "");
    if (!drive->mounted()) {
      ASSERT_FALSE(drive->failed()) << drive->reason();
      GTEST_SKIP() << drive->reason();
    }
  }
  void TearDown() override { drive.reset(); }

  bool is(const char* kind) const { return GetParam() == kind; }
  std::unique_ptr<MountedDrive> drive;
};

TEST_P(DosMountTest, ARowReplacedOnTheOtherSideIsNotDeletedOrRenamed) {
  write_through_dos("F:\\STALE.TXT", "stale");
  for (const char* what : {"delete", "be renamed as"}) {
    SCOPED_TRACE(what);
    find_one("F:\\STALE.TXT");
    // Another size each time: sshfs keeps whole seconds and no change time, so a file
    // of the same size replaced within the same second cannot be told apart.
    const std::string fresh = std::string("a new file of another size, put there to ") + what + " it";
    replace_file(drive->server() / "stale.txt", fresh);
    const bool done = what[0] == 'd' ? dos.remove_file("F:\\STALE.TXT")
                                                    : dos.rename("F:\\STALE.TXT", "F:\\MOVED.TXT");
    EXPECT_FALSE(done);
    EXPECT_EQ(error(), dos_file_not_found);
    EXPECT_EQ(read_host(drive->server() / "stale.txt"), fresh);
    EXPECT_FALSE(fs::exists(drive->server() / "moved.txt"));
  }
  // Listed again, the row is the new file and goes.
  find_one("F:\\STALE.TXT");
  EXPECT_TRUE(dos.remove_file("F:\\STALE.TXT")) << error();
}

TEST_P(DosMountTest, EverySearchShowsWhatTheOtherSideChanged) {
  write_through_dos("F:\\GONE.TXT", "x");
  EXPECT_EQ(find_all("F:\\*.*", 0x31), std::vector<std::string>{"GONE.TXT"});
  std::ofstream(drive->server() / "new.txt") << "from the server";
  fs::remove(drive->server() / "gone.txt");
  EXPECT_EQ(find_all("F:\\*.*", 0x31), std::vector<std::string>{"NEW.TXT"});
}

TEST_P(DosMountTest, AMountTakenAwayIsDriveNotReadyAndNothingIsWrittenBeneath) {
  write_through_dos("F:\\THERE.TXT", "x");
  find_all("F:\\*.*");
  drive->take_down();
  ASSERT_TRUE(fs::is_empty(sim.drive_dir('F')));
  CriticalLog::answer = CriticalAction::fail;
  FindData dta;
  EXPECT_FALSE(dos.find_first("F:\\*.*", 0x37, dta));
  EXPECT_EQ(error(), dos_drive_not_ready);
  EXPECT_LT(dos.create("F:\\COPY.TXT", 0), 0);
  EXPECT_EQ(error(), dos_drive_not_ready);
  EXPECT_TRUE(fs::is_empty(sim.drive_dir('F')));
  ASSERT_FALSE(CriticalLog::seen.empty());
  EXPECT_EQ(CriticalLog::seen.back().error, dos_drive_not_ready);
}

TEST_P(DosMountTest, ADateSetIsTheDateTheFileSystemKeeps) {
  write_through_dos("F:\\DATED.TXT", "x");
  find_one("F:\\DATED.TXT");
  const int h = dos.open("F:\\DATED.TXT", open_read);
  ASSERT_GE(h, 0);
  const std::uint16_t date = (45 << 9) | (6 << 5) | 15;  // 15 June 2025
  const std::uint16_t time = (12 << 11) | (34 << 5) | 28;  // 12:34:56
  ASSERT_TRUE(dos.set_file_time(h, date, time));
  EXPECT_TRUE(dos.close(h)) << error();
  struct stat st;
  ASSERT_EQ(::stat((drive->server() / "dated.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, test::local_time(2025, 6, 15, 12, 34, 56));
  const FindData listed = find_one("F:\\DATED.TXT");
  EXPECT_EQ(listed.date, date);
  EXPECT_EQ(listed.time, time);
}

TEST_P(DosMountTest, AttributesAreTheFileSystemsOwn) {
  write_through_dos("F:\\ATTRS.TXT", "x");
  find_one("F:\\ATTRS.TXT");
  const fs::path file = drive->server() / "attrs.txt";
  if (is("ntfs")) {
    ASSERT_TRUE(dos.set_attributes("F:\\ATTRS.TXT", attr_hidden | attr_system | attr_read_only)) << error();
    EXPECT_EQ(output_of("getfattr --only-values -e hex -n system.ntfs_attrib_be " + quoted(file) + " 2>/dev/null | od -An -tx1 | tr -d ' \\n'"),
              "00000007");
    // Set the Windows way, it shows.
    ASSERT_EQ(run("setfattr -n system.ntfs_attrib_be -v 0x00000022 " + quoted(file)), 0);
    EXPECT_EQ(find_one("F:\\ATTRS.TXT").attrib, attr_hidden | attr_archive);
    ASSERT_TRUE(dos.set_attributes("F:\\ATTRS.TXT", attr_archive));
    EXPECT_EQ(output_of("getfattr --only-values -n system.ntfs_attrib_be " + quoted(file) + " 2>/dev/null | od -An -tx1 | tr -d ' \\n'"),
              "00000020");
  } else if (is("fat")) {
    // fusefat keeps neither the attribute byte nor extended attributes, nor a mode:
    // H and S are refused, and the image's byte stays as it was.
    EXPECT_FALSE(dos.set_attributes("F:\\ATTRS.TXT", attr_hidden | attr_archive));
    EXPECT_EQ(error(), dos_access_denied);
    drive->take_down();
    const fs::path image = drive->work() / "fat.img";
    EXPECT_EQ(output_of("mattrib -i " + quoted(image) + " ::/ATTRS.TXT 2>/dev/null").substr(0, 6), "  A   ");
  } else {
    // sshfs keeps no extended attributes; R is the mode.
    ASSERT_TRUE(dos.set_attributes("F:\\ATTRS.TXT", attr_read_only | attr_archive)) << error();
    struct stat st;
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0222, 0u);
    EXPECT_FALSE(dos.set_attributes("F:\\ATTRS.TXT", attr_hidden));
    EXPECT_EQ(error(), dos_access_denied);
  }
}

TEST_P(DosMountTest, ANameTheDriveRefusesIsWrittenUnderItsAlias) {
  if (!is("fat")) GTEST_SKIP() << "only FAT refuses these names";
  make_file("a:b.txt", "colon");
  const std::string alias = dos_text(alias_form("a:b.txt", 1));
  ASSERT_EQ(find_one(alias).name, alias);
  const int h = dos.create("F:\\" + alias, 0, "C:\\" + alias);
  ASSERT_GE(h, 0) << error();
  ASSERT_EQ(dos.write(h, "colon", 5), 5);
  EXPECT_TRUE(dos.close(h));
  EXPECT_EQ(find_all("F:\\*.*", 0x31), std::vector<std::string>{alias});
}

TEST_P(DosMountTest, AFullDiskIsAShortWrite) {
  if (is("ssh")) GTEST_SKIP() << "the server's disk is the machine's own";
  const int h = dos.create("F:\\FILL.BIN", 0);
  ASSERT_GE(h, 0);
  const std::string block(64 * 1024, 'f');
  long long stored = 0;
  for (int i = 0; i < 400; ++i) {
    const long long n = dos.write(h, block.data(), block.size());
    ASSERT_GE(n, 0) << "a full disk is no error: " << error();
    stored += n;
    if (n < static_cast<long long>(block.size())) break;
  }
  EXPECT_LT(stored, 400LL * 64 * 1024);
  EXPECT_TRUE(CriticalLog::seen.empty());
  dos.close(h);
}

INSTANTIATE_TEST_SUITE_P(Mounts, DosMountTest, ::testing::Values("ntfs", "fat", "ssh"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
}  // namespace corvina::platform
