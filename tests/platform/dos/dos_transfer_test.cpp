// The copy engine's layer calls: the data of a copy moved by the host's own copy or
// by reads and writes, a full disk found at the piece that does not fit, an error on
// the side it happened, and the execute bits a copy keeps.
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <vector>

#include "tests/platform/dos/dos_test_support.h"

namespace corvina::platform {
namespace {

namespace fs = testing::fs;

constexpr std::size_t chunk = 1u << 20;

class DosTransferTest : public testing::DosTest {
 protected:
  std::string data(std::size_t n) const {
    std::string text(n, '\0');
    for (std::size_t i = 0; i < n; ++i) text[i] = static_cast<char>('a' + i * 13 % 26);
    return text;
  }
  struct Copy {
    std::vector<Dos::CopyRun> calls;  // what each call gave
    bool failed = false;
    int error = 0;
  };
  // Copies SOURCE.DAT to TARGET.DAT with copy_data until the source ends, the disk
  // fills or a call fails.
  Copy copy() {
    Copy out;
    const int from = dos.open("SOURCE.DAT", open_read);
    const int to = dos.create("TARGET.DAT", 0);
    EXPECT_GE(from, 0);
    EXPECT_GE(to, 0);
    std::vector<char> buffer(chunk);
    Dos::CopyRun run;
    for (;;) {
      const bool moved = dos.copy_data(from, to, buffer, run);
      out.calls.push_back(run);
      if (!moved) {
        out.failed = true;
        out.error = dos.extended_error().code;
        break;
      }
      if (run.end != Dos::CopyEnd::more) break;
    }
    dos.close(from);
    dos.close(to);
    return out;
  }
  std::uint64_t total(const Copy& c) const {
    std::uint64_t n = 0;
    for (const Dos::CopyRun& r : c.calls) n += r.bytes;
    return n;
  }
};

TEST_F(DosTransferTest, TheDataMovesWholeByTheHostsOwnCopyOrByReadsAndWrites) {
  const std::string text = data(3 * chunk + 12345);
  make_file("source.dat", text);
  struct Case {
    const char* what;
    std::function<void()> setup;
    bool by_reads;
  };
  const Case cases[] = {
      {"the host's own copy", [] {}, false},
      {"no host copy for these files", [this] { sim.fs.fail_copy_range(EXDEV); }, true},
      {"the host copy breaking down", [this] { sim.fs.fail_copy_range(EIO); }, true},
      {"short writes", [this] { sim.fs.limit_writes(5000); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim.fs.clear();
    c.setup();
    const int reads = sim.fs.reads;
    const Copy result = copy();
    EXPECT_FALSE(result.failed);
    EXPECT_EQ(result.calls.back().end, Dos::CopyEnd::source_end);
    EXPECT_EQ(result.calls.back().by_reads, c.by_reads);
    EXPECT_EQ(total(result), text.size());
    EXPECT_TRUE(read_host(host("target.dat")) == text);
    // The host's own copy takes one call per megabyte: the end is where the search
    // for the next data finds none.
    if (!c.by_reads) {
      EXPECT_EQ(sim.fs.reads - reads, 4);
    }
    EXPECT_TRUE(testing::CriticalLog::seen.empty());
  }
}

TEST_F(DosTransferTest, AFullDiskIsAShortWriteAtThePieceThatDoesNotFit) {
  const std::string text = data(2 * chunk + 777);
  make_file("source.dat", text);
  for (const bool by_reads : {false, true}) {
    SCOPED_TRACE(by_reads ? "by reads and writes" : "by the host's own copy");
    sim.fs.clear();
    if (by_reads) sim.fs.fail_copy_range(ENOSYS);
    const std::size_t room = chunk + 100;
    sim.fs.fill_after(static_cast<long long>(room));
    const Copy result = copy();
    EXPECT_FALSE(result.failed) << "a full disk is not an error";
    EXPECT_EQ(result.calls.back().end, Dos::CopyEnd::disk_full);
    EXPECT_EQ(total(result), room) << "what fits is stored and counted";
    EXPECT_EQ(fs::file_size(host("target.dat")), room);
  }
}

TEST_F(DosTransferTest, AnErrorIsReportedOnTheSideItHappened) {
  make_file("source.dat", data(2 * chunk));
  struct Case {
    const char* what;
    std::function<void()> fault;
    Dos::CopyEnd end;
    int error;
  };
  const Case cases[] = {
      {"a read fault", [this] { sim.fs.fail_read(2); }, Dos::CopyEnd::read_failed, dos_read_fault},
      {"a write fault", [this] { sim.fs.fail_write(1); }, Dos::CopyEnd::write_failed, dos_write_fault},
      {"a read fault where the host copy broke down",
       [this] {
         sim.fs.fail_copy_range(EIO);
         sim.fs.fail_read(1, EIO, 100);
       },
       Dos::CopyEnd::read_failed, dos_read_fault},
      {"a write-protected disk",
       [this] { sim.fs.set_read_only((sim.drive_dir('C') / "target.dat").string()); },
       Dos::CopyEnd::write_failed, dos_write_protected},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim.fs.clear();
    testing::CriticalLog::reset();
    testing::CriticalLog::answer = CriticalAction::fail;
    fs::remove(host("target.dat"));
    find_all("*.*");
    const int from = dos.open("SOURCE.DAT", open_read);
    const int to = dos.create("TARGET.DAT", 0);
    ASSERT_GE(to, 0);
    c.fault();
    std::vector<char> buffer(chunk);
    Dos::CopyRun run;
    bool moved = true;
    while (moved && run.end == Dos::CopyEnd::more) moved = dos.copy_data(from, to, buffer, run);
    EXPECT_FALSE(moved);
    EXPECT_EQ(run.end, c.end);
    EXPECT_EQ(dos.extended_error().code, c.error);
    ASSERT_EQ(testing::CriticalLog::seen.size(), 1u) << "offered to the critical-error handler once";
    EXPECT_EQ(testing::CriticalLog::seen[0].writing, c.end == Dos::CopyEnd::write_failed);
    dos.close(from);
    dos.close(to);
  }
}

TEST_F(DosTransferTest, ACopyIsExecutableWhereItsSourceIsAndItMayBeRead) {
  struct Case {
    unsigned source;
    unsigned created;
    unsigned expected;
  };
  const Case cases[] = {
      {0755, 0644, 0755}, {0700, 0644, 0744}, {0644, 0644, 0644}, {0755, 0600, 0700}, {0711, 0640, 0750},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.source) + " onto " + std::to_string(c.created));
    make_file("from.sh", "x");
    fs::permissions(host("from.sh"), static_cast<fs::perms>(c.source));
    fs::remove(host("to.sh"));
    const int to = dos.create("TO.SH", 0);
    ASSERT_GE(to, 0);
    fs::permissions(host("to.sh"), static_cast<fs::perms>(c.created));
    const int from = dos.open("FROM.SH", open_read);
    EXPECT_TRUE(dos.copy_execute_bits(from, to));
    struct stat st {};
    ASSERT_EQ(::stat(host("to.sh").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, c.expected);
    dos.close(from);
    dos.close(to);
  }
}

// A source with no holes is copied to its length as it was at the start; a file that
// another program lengthens or shortens meanwhile is copied to its end as it is then.
TEST_F(DosTransferTest, ASourceThatGrowsOrShrinksDuringTheCopyIsCopiedToItsEnd) {
  struct Case {
    const char* what;
    long long change;  // bytes added at the end (or, below 0, cut from it) after the first call
    bool by_reads;
  };
  const Case cases[] = {
      {"grown, the host's own copy", 5000, false},
      {"grown, reads and writes", 5000, true},
      {"shortened, the host's own copy", -300, false},
      {"shortened, reads and writes", -300, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim.fs.clear();
    if (c.by_reads) sim.fs.fail_copy_range(ENOSYS);
    std::string text = data(2 * chunk + 100);
    make_file("source.dat", text);
    fs::remove(host("target.dat"));
    const int from = dos.open("SOURCE.DAT", open_read);
    const int to = dos.create("TARGET.DAT", 0);
    ASSERT_GE(from, 0);
    ASSERT_GE(to, 0);
    std::vector<char> buffer(chunk);
    Dos::CopyRun run;
    ASSERT_TRUE(dos.copy_data(from, to, buffer, run));
    ASSERT_EQ(run.end, Dos::CopyEnd::more);
    std::uint64_t copied = run.bytes;
    if (c.change > 0) {
      text += data(static_cast<std::size_t>(c.change));
    } else {
      text.resize(text.size() - static_cast<std::size_t>(-c.change));
    }
    make_file("source.dat", text);  // rewritten in place: the open handle reads it
    for (int calls = 0; run.end == Dos::CopyEnd::more && calls < 10; ++calls) {
      ASSERT_TRUE(dos.copy_data(from, to, buffer, run));
      copied += run.bytes;
    }
    EXPECT_EQ(run.end, Dos::CopyEnd::source_end);
    EXPECT_EQ(copied, text.size());
    dos.close(from);
    dos.close(to);
    EXPECT_TRUE(read_host(host("target.dat")) == text) << fs::file_size(host("target.dat")) << " bytes";
  }
}

}  // namespace
}  // namespace corvina::platform
