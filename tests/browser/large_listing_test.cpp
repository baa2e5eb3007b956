// A folder of tens of thousands of entries is listed whole, and every row can be
// reached.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "tests/browser/browser_fixture.h"

namespace corvina::test {
namespace {

struct LargeListing : BrowserFixture {
  // Empty files f00000 to f<count - 1> and zlast, made without the fixture's helper
  // for speed.
  void make_empty_files(int count) {
    const std::string dir = sim.drive_dir('C').string() + "/";
    char name[16];
    for (int i = 0; i <= count; ++i) {
      if (i == count) {
        std::snprintf(name, sizeof name, "zlast");
      } else {
        std::snprintf(name, sizeof name, "f%05d", i);
      }
      const int fd = ::open((dir + name).c_str(), O_CREAT | O_WRONLY, 0644);
      ASSERT_GE(fd, 0) << name;
      ::close(fd);
    }
  }
};

TEST_F(LargeListing, ThirtyThousandFilesAreReadWholeAndEveryRowIsReachable) {
  make_empty_files(30'000);
  // By name; the last row by its letter; the first row; the end of the list.
  type({key::f9, key::letter('z')});
  browse_until_waiting();
  EXPECT_EQ(sim.screen().find("truncated"), std::string::npos) << sim.screen();
  EXPECT_EQ(status_line(3), " 30001 Files 0           ");
  EXPECT_EQ(bar_name(), "ZLAST");
  EXPECT_EQ(bar_row(), list_bottom);

  type({key::f9, key::letter('z'), key::ctrl_pgup, key::ctrl_pgdn, key::up});
  browse_until_waiting();
  EXPECT_EQ(bar_name(), "F29999");
  EXPECT_EQ(name_on(list_top), "F29985");
}

}  // namespace
}  // namespace corvina::test
