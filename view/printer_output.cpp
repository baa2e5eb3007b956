#include "view/printer_output.h"

#include <cstdint>

#include "platform/machine.h"
#include "ui/primitives.h"

namespace corvina {

namespace {

// A printer that takes nothing for this long counts as not ready.
constexpr std::uint64_t stall_limit_ms = 10000;
// How long one wait for the printer lasts before the keys are looked at again.
constexpr int wait_slice_ms = 20;

platform::Runtime& runtime() { return platform::machine().runtime; }

print_sent send(std::string_view bytes) {
  std::uint64_t last_taken = runtime().milliseconds();
  while (!bytes.empty()) {
    const long long taken = runtime().printer_offer(bytes);
    if (taken < 0) return print_sent::failed;
    if (taken > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(taken));
      last_taken = runtime().milliseconds();
      continue;
    }
    if (esc_key_waiting()) {
      runtime().printer_abandon(false);
      return print_sent::stopped;
    }
    if (runtime().milliseconds() - last_taken >= stall_limit_ms) {
      runtime().printer_abandon(true);
      return print_sent::failed;
    }
    runtime().printer_wait(wait_slice_ms);
  }
  return print_sent::sent;
}

}  // namespace

printer_job::printer_job() { runtime().printer_forget_failure(); }

printer_job::~printer_job() { runtime().printer_abandon(false); }

print_sent printer_job::end() {
  for (;;) {
    switch (runtime().printer_finish()) {
      case platform::PrintJobEnd::done: return print_sent::sent;
      case platform::PrintJobEnd::failed: return print_sent::failed;
      case platform::PrintJobEnd::running: break;
    }
    if (esc_key_waiting()) {
      runtime().printer_abandon(false);
      return print_sent::stopped;
    }
    runtime().printer_wait(wait_slice_ms);
  }
}

bool printer_stream::flush() {
  if (state_ == print_sent::sent && !pending_.empty()) state_ = send(pending_);
  pending_.clear();
  return state_ == print_sent::sent;
}

void printer_stream::start_again() {
  pending_.clear();
  state_ = print_sent::sent;
}

}  // namespace corvina
