#pragma once
// The pieces of the host that differ between the real terminal and the simulated
// machine of the tests. The services of the layer (video, keyboard, console, dos,
// runtime) are written once, on top of these.
#include <cstdint>
#include <ctime>
#include <deque>
#include <string>
#include <string_view>

namespace corvina::platform {

class HostFs;  // platform/host_api/host_fs.h

// One keystroke as the BIOS keyboard reports it: scan code in the high byte,
// character in the low byte, and the shift-flags byte in force for that key. A
// pasted key is a character of text the user pasted, not a key pressed. A character
// beyond ASCII also comes as itself in `text`: the BIOS code holds its code page 437
// character, or ■ (254) where the PC has none.
struct Key {
  std::uint16_t code = 0;
  std::uint8_t shift = 0;
  bool pasted = false;
  char32_t text = 0;  // the Unicode character typed, when it is not ASCII; else 0
};

// BIOS shift-flag bits.
inline constexpr std::uint8_t shift_right = 0x01;
inline constexpr std::uint8_t shift_left = 0x02;
inline constexpr std::uint8_t shift_ctrl = 0x04;
inline constexpr std::uint8_t shift_alt = 0x08;
inline constexpr std::uint8_t shift_scroll_lock = 0x10;
inline constexpr std::uint8_t shift_num_lock = 0x20;
inline constexpr std::uint8_t shift_caps_lock = 0x40;
inline constexpr std::uint8_t shift_insert = 0x80;

// Where keys come from: the terminal front end, or a test's script.
class KeySource {
 public:
  virtual ~KeySource() = default;
  // Appends every key already delivered and not yet taken. Never blocks.
  virtual void collect_waiting(std::deque<Key>& queue) = 0;
  // Blocks until the next key arrives. The terminal draws the screen first.
  virtual Key wait_key() = 0;
  // Before the keys already waiting are dropped: the terminal brings the screen up to
  // date, so that a question is on the screen before any key can answer it.
  virtual void show_screen() {}
};

// Standard output and error, and the hand-over of the terminal to a child program.
class Teletype {
 public:
  virtual ~Teletype() = default;
  virtual void write_out(std::string_view text) = 0;
  virtual void write_err(std::string_view text) = 0;
  virtual void begin_child() = 0;  // a command is about to take the terminal
  virtual void end_child() = 0;    // the command has ended
};

// The PC speaker.
class Speaker {
 public:
  virtual ~Speaker() = default;
  virtual void sound(int hertz) = 0;
  virtual void nosound() = 0;
};

// Local time and waiting.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::tm local_now() = 0;
  virtual std::uint64_t milliseconds() = 0;  // monotonic
  virtual void sleep_ms(int ms) = 0;
};

// How the end of a print job stands.
enum class PrintJobEnd {
  running,  // the print command has not ended yet: ask again
  done,     // the sink took the job: the command ended with status 0, the file closed
  failed,   // another status, a signal, a failed close: the job was not taken
};

// The standard printer device (PRN) and its BIOS status. Nothing here waits but
// wait(): a sink that takes no bytes, or a command that runs long, never holds the
// program.
class PrinterSink {
 public:
  virtual ~PrinterSink() = default;
  virtual bool open() = 0;  // one print job begins
  // Hands over what the sink takes of `bytes` now: the count taken (0 while it takes
  // none), or -1 when it takes no more.
  virtual long long offer(std::string_view bytes) = 0;
  // Ends the job's bytes (the first call) and tells how the job stands.
  virtual PrintJobEnd finish() = 0;
  // Gives the job up at once: a print command goes on by itself, as a spooler would.
  virtual void abandon() = 0;
  // Waits at most `ms` for the sink to take bytes again or for its command to end.
  virtual void wait(int ms) = 0;
  // BIOS interrupt 17h function 02h status byte: 0x01 time-out, 0x08 I/O error,
  // 0x10 selected, 0x20 out of paper, 0x40 acknowledge, 0x80 not busy.
  virtual std::uint8_t status() = 0;
};

// What a run of the command interpreter gave back.
struct CommandOutcome {
  bool started = false;  // false: the interpreter could not be run at all
  int dos_error = 0;     // with started false: DOS error number (2 not found, 8 memory, ...)
  std::string final_dir; // host directory the interpreter ended in; empty when unknown
};

// The host command interpreter.
class CommandShell {
 public:
  virtual ~CommandShell() = default;
  // Runs `line` (interactively when empty) in the host directory `cwd`.
  virtual CommandOutcome run(std::string_view line, const std::string& cwd) = 0;
};

// Everything a machine needs from its host. The machine does not own these.
struct HostParts {
  KeySource& keys;
  Teletype& tty;
  Speaker& speaker;
  Clock& clock;
  PrinterSink& printer;
  CommandShell& shell;
  HostFs& fs;
};

}  // namespace corvina::platform
