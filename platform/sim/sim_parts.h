#pragma once
// The host parts of the simulated machine: scripted keyboard, captured streams,
// counted beeps, virtual time, a printer with settable status and a recording
// command shell.
#include <cstdint>
#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host_api/host_parts.h"

namespace corvina::platform::sim {

// Thrown when the program waits for a key and the script has none left.
struct ScriptExhausted : std::runtime_error {
  ScriptExhausted() : std::runtime_error("the key script ran out: the program waited for another key") {}
};

class ScriptKeys : public KeySource {
 public:
  // A key marked typed-ahead is already waiting at the next key-waiting test or
  // discard; other keys are delivered only when the program blocks for a key.
  void push(std::uint16_t code, std::uint8_t shift = 0, bool typed_ahead = false);
  void push_text(std::string_view text);  // printable characters as their BIOS codes
  // A step of the test at this point of the script: it runs when the program waits
  // for the next key (the world changing while the user looks at the screen), and the
  // script goes on with the key after it.
  void push_action(std::function<void()> action);
  // Text the user pastes, as a terminal with bracketed paste sends it: the keys the
  // front end makes of it, the first delivered when the program blocks for a key (or,
  // `already_waiting`, before) and the rest already waiting behind it.
  void push_paste(std::string_view text, bool already_waiting = false);
  // Bytes the terminal hands over in one read (`tmux send-keys`, an input method, a
  // fast typist over a slow link): the keys the front end makes of them, the first
  // delivered when the program blocks for a key and the rest already waiting behind
  // it. UTF-8 characters, control bytes and escape sequences are decoded as the
  // terminal's are.
  void push_burst(std::string_view bytes);
  std::size_t remaining() const { return script_.size(); }
  int waits() const { return waits_; }    // how often the program blocked for a key

  // Runs whenever the program brings the screen up to date without waiting for a
  // key (before a pause, before keys typed ahead are dropped).
  std::function<void()> on_show;

  void collect_waiting(std::deque<Key>& queue) override;
  Key wait_key() override;
  void show_screen() override {
    if (on_show) on_show();
  }

 private:
  struct Scripted {
    Key key;
    bool typed_ahead;
    std::function<void()> action;
  };
  std::deque<Scripted> script_;
  int waits_ = 0;
};

class CapturedTty : public Teletype {
 public:
  std::string out;
  std::string err;
  int children = 0;  // commands that took the terminal
  void write_out(std::string_view text) override { out += text; }
  void write_err(std::string_view text) override { err += text; }
  void begin_child() override { ++children; }
  void end_child() override {}
};

class CountingSpeaker : public Speaker {
 public:
  int beeps = 0;  // sound() calls
  int last_hertz = 0;
  bool sounding = false;
  void sound(int hertz) override {
    ++beeps;
    last_hertz = hertz;
    sounding = true;
  }
  void nosound() override { sounding = false; }
};

class VirtualClock : public Clock {
 public:
  std::tm now{};  // what local_now() reports; set by tests
  std::uint64_t ms = 0;
  VirtualClock();
  std::tm local_now() override { return now; }
  // Runs at every reading of the time, before it is read: a test's way to let time
  // pass while the program works without waiting.
  std::function<void()> on_reading;
  std::uint64_t milliseconds() override {
    if (on_reading) on_reading();
    return ms;
  }
  // Runs at every pause, before the time moves on.
  std::function<void(int ms)> on_sleep;
  void sleep_ms(int delay) override {
    if (on_sleep) on_sleep(delay);
    ms += static_cast<std::uint64_t>(delay > 0 ? delay : 0);
  }
};

class SimPrinter : public PrinterSink {
 public:
  std::string output;           // everything printed
  std::uint8_t status_byte = 0x90;  // selected, not busy: ready
  bool refuse_open = false;
  // After this many more bytes the printer takes nothing more (its offers fail), as a
  // print command that ended early does; -1: never.
  long long fail_after = -1;
  // While set, the printer takes no bytes (a command that does not read, a FIFO whose
  // reader never reads); it takes them again once cleared.
  bool stalled = false;
  // At most this many bytes an offer (0: no limit).
  std::size_t takes_at_most = 0;
  // How a job ends: the print command runs this long after the job's last byte (in
  // virtual time), then ends with `job_succeeds`.
  int runs_on_ms = 0;
  bool job_succeeds = true;
  int jobs = 0;       // jobs begun
  int taken = 0;      // jobs that ended as taken
  int abandoned = 0;  // jobs given up on
  bool job_open = false;
  // Runs before each offer, with the bytes offered: the world changing while the
  // printer prints (a key pressed, the paper running out).
  std::function<void(std::string_view bytes)> on_write;
  // The machine's clock, which wait() moves on (set by SimMachine).
  Clock* clock = nullptr;

  bool open() override;
  long long offer(std::string_view bytes) override;
  PrintJobEnd finish() override;
  void abandon() override;
  void wait(int ms) override;
  std::uint8_t status() override { return status_byte; }

 private:
  bool ending_ = false;
  std::uint64_t ends_at_ = 0;
};

class SimShell : public CommandShell {
 public:
  std::vector<std::string> lines;  // every line run, in order
  // What a run does; by default it starts and ends in the directory it began in.
  std::function<CommandOutcome(std::string_view line, const std::string& cwd)> behaviour;
  CommandOutcome run(std::string_view line, const std::string& cwd) override;
};

}  // namespace corvina::platform::sim
