#pragma once
// Output to the standard printer for the print commands: a command's output is one
// print job, sent in pieces.
#include <string>
#include <string_view>

namespace corvina {

// The print job of one command (Ctrl+P over all its files, Ctrl+L): it ends when
// the command's scope ends, whatever way it leaves.
class printer_job {
 public:
  printer_job() = default;
  ~printer_job();
  printer_job(const printer_job&) = delete;
  printer_job& operator=(const printer_job&) = delete;
};

// Bytes for the printer, gathered and sent in pieces. Once the printer has not taken
// a piece, nothing more is sent, and the next printer check (the printer form of
// critical_error_dialog) finds the printer not ready.
class printer_stream {
 public:
  void put(std::string_view bytes) {
    pending_ += bytes;
    if (pending_.size() >= send_size) flush();
  }
  // Sends what is gathered; false when the printer failed to take this or an
  // earlier piece.
  bool flush();
  bool failed() const { return failed_; }
  // Forgets a failure: the next piece goes out again, as a new job.
  void start_again();

 private:
  static constexpr std::size_t send_size = 8192;
  std::string pending_;
  bool failed_ = false;
};

}  // namespace corvina
