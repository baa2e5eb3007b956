#pragma once
// A simulated machine for the DOS tests, with helpers to make host files, list a
// directory through find first / find next, and a critical-error handler that
// records what it is told.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/dos/dos_names.h"
#include "platform/sim/sim_machine.h"
#include "tests/support/file_text.h"
#include "tests/support/xattr_probe.h"
#include "tests/support/local_time.h"

namespace corvina::platform::testing {

namespace fs = std::filesystem;

using test::local_time;

// What the test's critical-error handler saw, and how it answers: `answer`, after
// `retries` answers of retry.
struct CriticalLog {
  static inline std::vector<CriticalError> seen;
  static inline CriticalAction answer = CriticalAction::ignore;
  static inline int retries = 0;
  static inline std::function<void()> before_retry;  // e.g. puts the disk back

  static CriticalAction handler(const CriticalError& error) {
    seen.push_back(error);
    if (retries > 0) {
      --retries;
      if (before_retry) before_retry();
      return CriticalAction::retry;
    }
    return answer;
  }
  static void reset() {
    seen.clear();
    answer = CriticalAction::ignore;
    retries = 0;
    before_retry = nullptr;
  }
};

// Two long names whose usual aliases are the same, the first in byte order first.
inline std::pair<std::string, std::string> colliding_names(const std::string& stem = "Quarterly Report ") {
  std::map<std::string, std::string> seen;
  for (int i = 0;; ++i) {
    const std::string host = stem + std::to_string(i) + ".txt";
    const std::string alias = dos_text(alias_form(host, 1));
    auto [it, fresh] = seen.emplace(alias, host);
    if (!fresh) return {std::min(it->second, host), std::max(it->second, host)};
  }
}

class DosTest : public ::testing::Test {
 protected:
  explicit DosTest(sim::SimOptions options = {}) : sim(std::move(options)), dos(sim.machine.dos) {
    CriticalLog::reset();
    dos.set_critical_vector(&CriticalLog::handler);
  }
  ~DosTest() override { CriticalLog::reset(); }

  fs::path host(const std::string& relative, char drive = 'C') const { return sim.drive_dir(drive) / relative; }

  // Makes a host file (and its folders) below a drive's directory.
  fs::path make_file(const std::string& relative, std::string_view content = {}, char drive = 'C') {
    const fs::path path = host(relative, drive);
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    return path;
  }

  static std::string read_host(const fs::path& path) { return test::read_file(path); }

  // True when the file system of drive C keeps user extended attributes, where H, S
  // and A live.
  bool drive_keeps_xattrs() const { return corvina::test::keeps_user_xattrs(sim.drive_dir('C')); }

  // `count` empty files with long names in a new folder below drive C's directory:
  // enough of them make a directory whose names pass the layer's memory bound.
  void make_many(const std::string& relative, int count) {
    const fs::path dir = host(relative);
    fs::create_directories(dir);
    for (int i = 0; i < count; ++i) {
      const std::string name = (dir / ("a rather long file name number " + std::to_string(i) + ".txt")).string();
      const int fd = ::open(name.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
      ASSERT_GE(fd, 0) << name;
      ::close(fd);
    }
  }

  // Every DOS name that find first / find next give for `pattern`.
  std::vector<std::string> find_all(std::string_view pattern, std::uint8_t attrs = 0x37) {
    std::vector<std::string> names;
    FindData dta;
    for (bool more = dos.find_first(pattern, attrs, dta); more; more = dos.find_next(dta)) {
      names.emplace_back(dta.name);
    }
    return names;
  }

  // The entry that find first gives for `name`; fails the test when there is none.
  FindData find_one(std::string_view name, std::uint8_t attrs = 0x37) {
    FindData dta;
    EXPECT_TRUE(dos.find_first(name, attrs, dta)) << name;
    return dta;
  }

  // The error of a call that must fail: the extended error and the runtime's last
  // error number must agree.
  int error() const {
    EXPECT_EQ(dos.extended_error().code, sim.machine.runtime.last_error());
    return dos.extended_error().code;
  }

  std::string write_through_dos(std::string_view path, std::string_view content, std::string_view source = {}) {
    const int handle = dos.create(path, 0, source);
    EXPECT_GE(handle, 0) << path;
    if (handle < 0) return {};
    EXPECT_EQ(dos.write(handle, content.data(), content.size()), static_cast<long long>(content.size()));
    EXPECT_TRUE(dos.close(handle));
    return std::string(content);
  }

  std::string read_through_dos(std::string_view path) {
    const int handle = dos.open(path, open_read);
    EXPECT_GE(handle, 0) << path;
    if (handle < 0) return {};
    std::string text;
    char buffer[4096];
    for (long long n; (n = dos.read(handle, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
    EXPECT_TRUE(dos.close(handle));
    return text;
  }

  sim::SimMachine sim;
  Dos& dos;
};

}  // namespace corvina::platform::testing
