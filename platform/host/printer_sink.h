#pragma once
// The host's standard printer: CORVINA_PRINTER names a file, which print jobs are
// appended to, or `|command`, which each print job is piped into. Unset: `|lp`
// when lp is on the PATH, else there is no printer and it reads as not ready.
//
// The sink never blocks: bytes go out on a non-blocking descriptor (a pipe, or a
// FIFO whose reader does not read, takes what fits), and the end of a job is asked
// for, not waited for. A job is taken only when the sink says so: the command exits
// with status 0, the file closes without error. A command given up on (abandon())
// runs on by itself and is reaped once it ends.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/descriptor.h"
#include "platform/host_api/host_parts.h"

namespace corvina::platform {

class HostPrinter : public PrinterSink {
 public:
  // BIOS status bytes: selected and not busy; time-out and I/O error.
  static constexpr std::uint8_t status_ready = 0x90;
  static constexpr std::uint8_t status_not_ready = 0x09;

  // `setting` has the form of CORVINA_PRINTER; empty: no printer.
  explicit HostPrinter(std::string setting);
  // CORVINA_PRINTER as the program found it; the default, which searches the PATH,
  // is looked for only when the printer is first used.
  struct FromEnvironment {};
  explicit HostPrinter(FromEnvironment);
  ~HostPrinter() override;
  HostPrinter(const HostPrinter&) = delete;
  HostPrinter& operator=(const HostPrinter&) = delete;

  // CORVINA_PRINTER, or the default when it is unset or empty.
  static std::string configured_setting();
  // Without CORVINA_PRINTER: `|lp` when lp is on the PATH, else no printer.
  static std::string default_setting();

  bool open() override;
  long long offer(std::string_view bytes) override;
  PrintJobEnd finish() override;
  void abandon() override;
  void wait(int ms) override;
  std::uint8_t status() override;

 private:
  bool is_pipe() const { return !setting_.empty() && setting_.front() == '|'; }
  std::string_view command() const { return std::string_view(setting_).substr(1); }
  bool open_file();
  bool open_pipe();
  void reap_left_running();
  void anchor_file_name();
  void settle_default();

  std::string setting_;
  bool default_unsettled_ = false;  // no CORVINA_PRINTER: lp not looked for yet
  host_io::OwnedFd fd_;  // the open job's file or pipe, until its bytes end
  pid_t child_ = -1;     // the print command of a pipe job, until it has ended
  std::vector<pid_t> left_running_;  // commands given up on that have not ended yet
};

}  // namespace corvina::platform
