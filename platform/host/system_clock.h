#pragma once
// The host's clock: local time, a monotonic millisecond count and real sleeps.
#include "platform/host_api/host_parts.h"

namespace corvina::platform {

class SystemClock : public Clock {
 public:
  std::tm local_now() override;
  std::uint64_t milliseconds() override;
  void sleep_ms(int ms) override;
};

}  // namespace corvina::platform
