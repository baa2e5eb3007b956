#pragma once
// The signals that end, stop and continue the program, and what their handlers do
// so that the terminal is always left as it was found:
//
// - A signal that ends the program (INT, TERM, HUP, QUIT, the crash signals ...)
//   removes the files a copy was writing under temporary names, puts the terminal
//   back and raises the signal again. While a command has the
//   terminal, the command gets the signal too (a crash of ours gives it TERM), is
//   given a moment to end (then HUP, which ends an interactive interpreter), and the
//   terminal comes back to the program before it ends.
// - A stop (TSTP) leaves full-screen mode, or, while a command runs, stops the
//   command with the program. A continue gives the terminal back: to the program's
//   full-screen mode, or to the command.
// - A change of the window size is noted for the key wait.
//
// This is the one piece of global state of the front end: a handler has no other
// way to reach the terminal.
#include <signal.h>
#include <sys/types.h>
#include <termios.h>

#include <string_view>

namespace corvina::platform::host_signals {

// Installs the handlers; `original` is the terminal's mode to put back (null when
// standard input is no terminal). A signal the program was started to ignore
// (nohup) stays ignored. uninstall puts the previous handlers back.
void install(const termios* original);
void uninstall();

// The bytes that take the terminal out of full-screen mode, for a handler to write;
// any length. Disarmed while full-screen mode is off.
void arm_screen_restore(std::string_view bytes);
void disarm_screen_restore();

// What a handler left for the program's own thread, each taken once: a new window
// size, a return from a stop. The wake descriptor becomes readable when there is
// something; drain it before looking.
int wake_fd();
bool wake_pending();
bool take_resized();
bool take_resumed();
void drain_wake();

// The process group of the command that has the terminal's foreground (0: none).
void set_foreground_command(pid_t group);
// Whether the program has lent the terminal's foreground to a command and must
// take it back.
void set_terminal_lent(bool lent);

// Holds SIGTTOU off for its life: terminal calls (tcsetpgrp, tcsetattr) from a
// process that may stand in the background would be stopped by it instead of done.
class HeldTtou {
 public:
  HeldTtou();
  ~HeldTtou();
  HeldTtou(const HeldTtou&) = delete;
  HeldTtou& operator=(const HeldTtou&) = delete;

 private:
  sigset_t old_{};
};

}  // namespace corvina::platform::host_signals
