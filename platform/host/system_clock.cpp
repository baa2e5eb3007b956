#include "platform/host/system_clock.h"

#include <cerrno>
#include <ctime>

namespace corvina::platform {

std::tm SystemClock::local_now() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

std::uint64_t SystemClock::milliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000u +
         static_cast<std::uint64_t>(now.tv_nsec / 1000000);
}

void SystemClock::sleep_ms(int ms) {
  if (ms <= 0) return;
  timespec left{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
  // A signal (a terminal resize, say) must not cut the delay short.
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

}  // namespace corvina::platform
