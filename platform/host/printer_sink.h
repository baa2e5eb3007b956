#pragma once
// The host's standard printer: CORVINA_PRINTER names a file, which print jobs are
// appended to, or `|command`, which each print job is piped into. Unset: `|lp`
// when lp is on the PATH, else there is no printer and it reads as not ready.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/host_parts.h"

namespace corvina::platform {

class HostPrinter : public PrinterSink {
 public:
  // BIOS status bytes: selected and not busy; time-out and I/O error.
  static constexpr std::uint8_t status_ready = 0x90;
  static constexpr std::uint8_t status_not_ready = 0x09;

  // `setting` has the form of CORVINA_PRINTER; empty: no printer.
  explicit HostPrinter(std::string setting);
  ~HostPrinter() override;
  HostPrinter(const HostPrinter&) = delete;
  HostPrinter& operator=(const HostPrinter&) = delete;

  // CORVINA_PRINTER, or the default when it is unset or empty.
  static std::string configured_setting();

  bool open() override;
  bool write(std::string_view bytes) override;
  void close() override;
  std::uint8_t status() override;

 private:
  bool is_pipe() const { return !setting_.empty() && setting_.front() == '|'; }
  std::string_view command() const { return std::string_view(setting_).substr(1); }
  bool open_file();
  bool open_pipe();

  std::string setting_;
  int fd_ = -1;       // the open job's file or pipe
  pid_t child_ = -1;  // the print command of an open pipe job
};

}  // namespace corvina::platform
