#pragma once
// The files a copy is writing under temporary names, kept where a signal handler can
// reach them: a signal that ends the program removes them before it ends, so that
// only a SIGKILL or a power cut can leave one behind.
#include <signal.h>

#include <string_view>

namespace corvina::platform::temporary_files {

// The prefix and suffix of every temporary name: `.corvina-XXXXXX.tmp`, a hidden
// host name in the target's folder.
inline constexpr std::string_view prefix = ".corvina-";
inline constexpr std::string_view suffix = ".tmp";

// Remembers `path` until release(); gives its slot, or -1 when no slot is free or the
// path is too long to keep (the file is then removed on the normal ways out only).
int hold(std::string_view path);
void release(int slot);

// Holds off the signals for its life, so that a file made and held in between is
// never made and not yet held when a handler runs.
class SignalsHeld {
 public:
  SignalsHeld();
  ~SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t old_{};
};

// Removes every file still held. Async-signal-safe: for the handlers of the signals
// that end the program.
void remove_all() noexcept;

}  // namespace corvina::platform::temporary_files
