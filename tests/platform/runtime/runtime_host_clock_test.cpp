// The host clock: local time, and a delay that really waits.
#include <gtest/gtest.h>

#include <ctime>

#include "platform/host/system_clock.h"

namespace corvina::platform {
namespace {

TEST(SystemClock, GivesLocalTimeAndWaitsAtLeastTheDelay) {
  SystemClock clock;
  const std::time_t before = std::time(nullptr);
  std::tm now = clock.local_now();
  const std::time_t after = std::time(nullptr);
  const std::time_t reported = std::mktime(&now);  // mktime reads the fields as local time
  EXPECT_GE(reported, before);
  EXPECT_LE(reported, after);

  const std::uint64_t start = clock.milliseconds();
  clock.sleep_ms(30);
  EXPECT_GE(clock.milliseconds() - start, 30u);
  const std::uint64_t mark = clock.milliseconds();
  clock.sleep_ms(0);
  clock.sleep_ms(-5);  // nothing to wait for
  EXPECT_GE(clock.milliseconds(), mark);
}

}  // namespace
}  // namespace corvina::platform
