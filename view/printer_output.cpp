/*
 * Moves a print job's bytes to the printer and then waits for the job to finish, checking Esc
 * between waits of 20 ms. PrinterStream flushes pass through send(), whose outcome sticks in the
 * stream and blocks later pieces. A PrinterJob is made before its bytes go out, and end() follows
 * the last flush, since it sends nothing itself.
 */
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

PrintSent send(std::string_view bytes) {
  // Restarts at every accepted piece, so a printer taking one byte every 9 seconds never reaches
  // the 10-second limit.
  std::uint64_t last_taken = runtime().milliseconds();
  while (!bytes.empty()) {
    const long long taken = runtime().printer_offer(bytes);
    if (taken < 0) return PrintSent::failed;
    if (taken > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(taken));
      last_taken = runtime().milliseconds();
      continue;
    }
    if (esc_key_waiting()) {
      runtime().printer_abandon(false);
      return PrintSent::stopped;
    }
    if (runtime().milliseconds() - last_taken >= stall_limit_ms) {
      runtime().printer_abandon(true);
      return PrintSent::failed;
    }
    runtime().printer_wait(wait_slice_ms);
  }
  return PrintSent::sent;
}

}  // namespace

PrinterJob::PrinterJob() { runtime().printer_forget_failure(); }

// Runs after a completed end() as well.
PrinterJob::~PrinterJob() { runtime().printer_abandon(false); }

PrintSent PrinterJob::end() {
  // No stall limit here: a job that keeps running is waited for until it ends or Esc is pressed.
  for (;;) {
    switch (runtime().printer_finish()) {
      case platform::PrintJobEnd::done: return PrintSent::sent;
      case platform::PrintJobEnd::failed: return PrintSent::failed;
      case platform::PrintJobEnd::running: break;
    }
    if (esc_key_waiting()) {
      runtime().printer_abandon(false);
      return PrintSent::stopped;
    }
    runtime().printer_wait(wait_slice_ms);
  }
}

bool PrinterStream::flush() {
  if (state_ == PrintSent::sent && !pending_.empty()) state_ = send(pending_);
  // Dropped even when unsent, so after start_again() the caller must put the lost bytes again.
  pending_.clear();
  return state_ == PrintSent::sent;
}

void PrinterStream::start_again() {
  pending_.clear();
  state_ = PrintSent::sent;
}

}  // namespace corvina
