// Starting host child processes: the descriptors a child is given land where they
// were asked for, even when the numbers cross.
#include "platform/host/child_process.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/platform/runtime/runtime_test_support.h"

namespace corvina::platform {
namespace {

using namespace testing;  // TempDir, read_file

TEST(ChildProcess, GivenDescriptorsLandWhereAskedEvenWhenTheirNumbersCross) {
  TempDir temp;
  int one[2];
  int two[2];
  ASSERT_EQ(::pipe2(one, O_CLOEXEC), 0);
  ASSERT_EQ(::pipe2(two, O_CLOEXEC), 0);
  ASSERT_EQ(::write(one[1], "one", 3), 3);
  ASSERT_EQ(::write(two[1], "two", 3), 3);
  ::close(one[1]);
  ::close(two[1]);
  const std::string out = (temp.path() / "out.txt").string();
  ChildSetup setup;
  setup.program = "/bin/sh";
  // Each read end goes on the other's number.
  setup.argv = {"sh", "-c",
                "{ cat <&" + std::to_string(one[0]) + "; cat <&" + std::to_string(two[0]) + "; } > " + out};
  setup.env = current_environment();
  setup.extra_fds = {{one[0], two[0]}, {two[0], one[0]}};
  const ChildStarted started = start_child(setup);
  ASSERT_GT(started.pid, 0);
  wait_child(started.pid, false);
  ::close(one[0]);
  ::close(two[0]);
  EXPECT_EQ(read_file(out), "twoone");
}

}  // namespace
}  // namespace corvina::platform
