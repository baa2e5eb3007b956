#pragma once
// The terminal front end: shows page 0 of the video adapter on the terminal of
// standard input and output (ncursesw), reads its keys as BIOS keystrokes, writes
// the program's standard output and error on the terminal's ordinary screen, hands
// the terminal to child programs, and rings its bell.
//
// Full-screen mode (alternate screen, the kitty keyboard protocol or xterm's
// modifyOtherKeys, bracketed paste) is taken up when the program waits for a key,
// and left while standard output or error is written and while a command runs. It
// is taken up again at the next key wait only when the screen's contents changed
// meanwhile, so that a "press any key" after a command is read on the ordinary
// screen. Input is raw (no echo, no signal keys) from the start, except while a
// command has the terminal.
//
// The terminal is left exactly as it was found on every way out: the destructor,
// exit(), and the signals that end or stop the program (platform/host/
// terminal_signals.h).
//
// The parts: terminal.cpp (modes, output, commands), terminal_draw.cpp (the frame),
// terminal_input.cpp (keys), terminal_signals.cpp (the handlers).
#include <cstdint>
#include <deque>
#include <memory>
#include <string_view>

#include "platform/host_api/host_parts.h"
#include "platform/bios/video.h"

namespace corvina::platform {

struct TerminalState;  // platform/host/terminal.cpp

class Terminal : public KeySource, public Teletype, public Speaker {
 public:
  static constexpr int min_columns = Video::columns;
  static constexpr int min_rows = Video::rows;

  // Whether the program can run here: standard input and output are one terminal
  // that terminfo knows, that can place the cursor, of at least 80 columns and 25
  // rows. If not, says why on one line of standard error. Touches nothing on the
  // terminal.
  static bool check_start();

  // Takes nothing from the terminal yet: it is put in full-screen mode at the first
  // key wait. Only one Terminal exists at a time.
  Terminal();
  ~Terminal() override;
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // The adapter whose page 0 is shown; needed before the first key wait.
  void attach(const Video& video);

  // NO_COLOR is set (and not empty) or the terminal has no colours: the program runs
  // in video mode 7 and the screen is shown as on a monochrome adapter.
  bool monochrome() const;

  // Shows the screen now, drawing only what changed since the last frame (the key
  // waits do this themselves). Takes up full-screen mode when it is not.
  void present();

  // KeySource
  void collect_waiting(std::deque<Key>& queue) override;
  Key wait_key() override;
  void show_screen() override;

  // Teletype
  void write_out(std::string_view text) override;
  void write_err(std::string_view text) override;
  void begin_child() override;
  void end_child() override;

  // Speaker: a tone is the terminal's bell, rung once.
  void sound(int hertz) override;
  void nosound() override {}

 private:
  std::unique_ptr<TerminalState> state_;
};

}  // namespace corvina::platform
