#pragma once
// Output to the standard printer for the print commands: a print job, sent in
// pieces. The printer never holds the program: while it takes no bytes, or while
// its command finishes the job, Esc is looked for as at a page end, and a printer
// that takes nothing for 10 seconds counts as not ready.
#include <string>
#include <string_view>

namespace corvina {

// How sending to the printer, or the end of a job, came out.
enum class PrintSent {
  sent,     // the printer took it
  failed,   // it did not: the next printer check finds the printer not ready
  stopped,  // the user pressed Esc while waiting for the printer; the job is over
};

// One print job (a file of Ctrl+P, the listing of Ctrl+L). It starts after the
// printer check, so a failure of an earlier job that no check reported is
// forgotten. A job left without end() (Abort, an exception) is given up at once,
// its command left to run on.
class PrinterJob {
 public:
  PrinterJob();
  ~PrinterJob();
  PrinterJob(const PrinterJob&) = delete;
  PrinterJob& operator=(const PrinterJob&) = delete;

  // Waits for the printer to take the whole job (a command to end with status 0, a
  // file to close without error), with Esc working meanwhile.
  PrintSent end();
};

// Bytes for the printer, gathered and sent in pieces. Once a piece has not gone
// out, nothing more is sent until start_again().
class PrinterStream {
 public:
  void put(std::string_view bytes) {
    pending_ += bytes;
    if (pending_.size() >= send_size) flush();
  }
  // Sends what is gathered; false when this or an earlier piece did not go out
  // (failed or stopped tells why).
  bool flush();
  bool failed() const { return state_ == PrintSent::failed; }
  bool stopped() const { return state_ == PrintSent::stopped; }
  PrintSent state() const { return state_; }
  // Forgets a failure: the next piece goes out again, as a new job.
  void start_again();

 private:
  static constexpr std::size_t send_size = 8192;
  std::string pending_;
  PrintSent state_ = PrintSent::sent;
};

}  // namespace corvina
