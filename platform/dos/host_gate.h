#pragma once
// The way every host call of the DOS services goes: a failure that is a critical
// condition (drive not ready, write protected, read or write fault) is offered to the
// critical-error handler, and the call is repeated while the handler answers retry.
#include <functional>
#include <utility>

#include "platform/dos/dos_errors.h"
#include "platform/dos/dos_types.h"
#include "platform/host_api/host_fs.h"

namespace corvina::platform {

// How a DOS call reaches the host: is it a change (for EIO: write fault), and may a
// critical condition go to the handler.
struct Access {
  bool writing = false;
  bool quiet = false;  // fail critical conditions without asking the handler
};
inline constexpr Access for_change{true, false};

// A host call's result, and the DOS code of the critical condition that ended it.
struct HostResult {
  long long value = 0;
  int critical = 0;
  bool failed() const { return value < 0; }
  // The DOS error: the critical code, else the ordinary one.
  int error(bool final_entry) const {
    return critical != 0 ? critical : ordinary_code(static_cast<int>(-value), final_entry);
  }
};

class HostGate {
 public:
  // `raise` offers a critical condition (its DOS code, the drive, whether it is a
  // write) to the handler and gives the answer.
  using Raise = std::function<CriticalAction(int code, int drive, bool writing)>;
  HostGate(HostFs& fs, Raise raise) : fs_(fs), raise_(std::move(raise)) {}

  // Told before every call that changes something (its access is writing).
  void before_changes(std::function<void()> told) { before_change_ = std::move(told); }

  HostFs& fs() const { return fs_; }
  CriticalAction raise(int code, int drive, bool writing) const { return raise_(code, drive, writing); }

  // `call` gives a result or a negative errno.
  template <typename Call>
  HostResult call(int drive, Access access, Call call) const {
    if (access.writing && before_change_) before_change_();
    for (;;) {
      const long long result = call();
      if (result >= 0) return {result, 0};
      const int code = critical_code(static_cast<int>(-result), access.writing);
      if (code == 0) return {result, 0};
      if (access.quiet || raise(code, drive, access.writing) != CriticalAction::retry) return {result, code};
    }
  }

 private:
  HostFs& fs_;
  Raise raise_;
  std::function<void()> before_change_;
};

}  // namespace corvina::platform
