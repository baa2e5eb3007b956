#include "platform/dos/temporary_files.h"

#include <unistd.h>

#include <array>
#include <atomic>
#include <climits>
#include <csignal>
#include <cstring>

namespace corvina::platform::temporary_files {

namespace {

// A slot is filled before it is marked used and unmarked before it is reused, so a
// handler only ever reads a whole path.
struct Slot {
  char path[PATH_MAX] = {};
  volatile std::sig_atomic_t used = 0;
};
// As many as the DOS handles a program can hold open.
std::array<Slot, 64> slots;

}  // namespace

int hold(std::string_view path) {
  if (path.size() >= PATH_MAX) return -1;
  for (std::size_t i = 0; i < slots.size(); ++i) {
    Slot& slot = slots[i];
    if (slot.used) continue;
    std::memcpy(slot.path, path.data(), path.size());
    slot.path[path.size()] = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    slot.used = 1;
    return static_cast<int>(i);
  }
  return -1;
}

void release(int slot) {
  if (slot < 0 || static_cast<std::size_t>(slot) >= slots.size()) return;
  slots[static_cast<std::size_t>(slot)].used = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

SignalsHeld::SignalsHeld() {
  sigset_t all;
  sigfillset(&all);
  ::sigprocmask(SIG_BLOCK, &all, &old_);
}

SignalsHeld::~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }

void remove_all() noexcept {
  for (Slot& slot : slots) {
    if (!slot.used) continue;
    ::unlink(slot.path);
    slot.used = 0;
  }
}

}  // namespace corvina::platform::temporary_files
