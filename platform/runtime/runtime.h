#pragma once
// Services of the C runtime that the program expects: far heap, last error number,
// text-mode file reading, the printer stream, the command runner, standard
// streams, clock, delay and speaker, and the end of the program.
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>

#include "platform/dos/dos.h"
#include "platform/host_api/host_parts.h"

namespace corvina::platform {

// Thrown to end the program with a status; main() catches it, and so do tests.
struct ProgramExit {
  int status = 0;
};

// A file opened for reading in text mode: CR before LF dropped, Ctrl+Z ends it.
class TextFile {
 public:
  TextFile(Dos& dos, int handle);
  ~TextFile();
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  // As fgets: reads at most size - 1 characters, up to and including a line feed,
  // and a NUL after them. False at the end of the file with nothing read.
  bool read_piece(char* buffer, int size);
  // One character of the text at a time: get() takes it, peek() leaves it; -1 at
  // the end. A CR before an LF is dropped here as in read_piece.
  int get();
  int peek();
  // Copies up to `count` (at most 4096) of the file's next bytes as they are, CRs
  // included, without taking them; stops at a Ctrl+Z. Gives how many it copied.
  std::size_t look_ahead(char* out, std::size_t count);
  long long tell() const;          // the position a later seek() returns to (64-bit)
  bool seek(long long position);   // a position tell() gave, or 0

 private:
  struct State;
  Dos& dos_;
  int handle_;
  std::unique_ptr<State> state_;
};

class Runtime {
 public:
  // `last_error` is the error number the DOS calls set too.
  Runtime(HostParts& host, Dos& dos, int& last_error);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // Far heap with a settable limit on the bytes in use (0: no limit). far_alloc
  // gives null, with the last error 8, when the block would pass the limit.
  void* far_alloc(std::size_t bytes);
  void far_free(void* block);
  // The pages of `block` from byte `from` to its end hold nothing any more: the host
  // may take them back (they read as zeros when used again).
  void far_release_tail(void* block, std::size_t from);
  void set_far_heap_limit(std::size_t bytes);
  std::size_t far_heap_in_use() const;

  // The last error number (errno), in DOS numbering, and its text.
  int last_error() const { return last_error_; }
  void set_last_error(int number) { last_error_ = number; }
  static std::string_view error_text(int number);

  // Opens a DOS path for reading in text mode; null when it cannot be opened
  // (the DOS error is then in the last error number).
  std::unique_ptr<TextFile> open_text(std::string_view path);
  // The same for a file of the program itself, by its host path (Dos::open_program_file).
  std::unique_ptr<TextFile> open_program_text(const std::string& host_path);

  // The standard printer stream (PRN) and the BIOS printer status (17h/02h). One
  // print job runs from printer_open to its end; an offer outside a job opens one.
  // Bytes go to the printer unchanged and nothing here waits but printer_wait. A
  // job that fails (the printer takes no more bytes, a print command that ended
  // early or with another status than 0, a failed close, a caller that gives up on
  // a printer that takes nothing) is over: until the status has been read, every
  // further offer fails, and that read gives "not ready" (time-out, I/O error), so
  // that the failure is never lost.
  bool printer_open();
  // What the printer takes of `bytes` now: the count taken, 0 while it takes none,
  // -1 when the job has failed.
  long long printer_offer(std::string_view bytes);
  // Ends the job's bytes and tells how the job stands (done when no job is open).
  PrintJobEnd printer_finish();
  // Ends the job at once, without waiting for the printer; `failed`: the printer
  // reads as not ready at the next status read.
  void printer_abandon(bool failed);
  // Forgets a failure no status read has reported: a new command's job does not
  // inherit it.
  void printer_forget_failure();
  // Waits at most `ms` for the printer, with the screen brought up to date first.
  void printer_wait(int ms);
  std::uint8_t printer_status();
  // The monotonic clock, in milliseconds.
  std::uint64_t milliseconds();

  // Runs a command line through the command interpreter (interactively when empty).
  // 0 once the interpreter ran, -1 when it could not be started (last error set).
  // The interpreter's final directory becomes the current directory.
  int run_command(std::string_view line);

  void write_stdout(std::string_view text);
  void write_stderr(std::string_view text);

  std::tm local_time();
  void delay(int ms);  // the screen is brought up to date on the terminal first
  void sound(int hertz);
  void nosound();

  [[noreturn]] void exit_program(int status);

 private:
  struct State;
  HostParts& host_;
  Dos& dos_;
  std::unique_ptr<State> state_;
  int& last_error_;
};

}  // namespace corvina::platform
