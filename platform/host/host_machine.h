#pragma once
// The machine the program runs on: the real terminal, clock, printer, shell and file
// system, configured from the environment (CORVINA_DRIVES, HOME, CORVINA_PRINTER,
// NO_COLOR) and the working directory, and installed for as long as it lives.
//
//   int main() {
//     if (!corvina::platform::Terminal::check_start()) return 1;
//     corvina::platform::HostMachine host;
//     try {
//       return corvina::run_program();
//     } catch (const corvina::platform::ProgramExit& e) {
//       return e.status;
//     }
//   }
//
// Destroying it (at the end of main, or while an exception unwinds through main)
// uninstalls the machine and puts the terminal back as it was.
#include "platform/host/command_shell.h"
#include "platform/host/posix_fs.h"
#include "platform/host/printer_sink.h"
#include "platform/host/system_clock.h"
#include "platform/host/terminal.h"
#include "platform/machine.h"

namespace corvina::platform {

class HostMachine {
 public:
  HostMachine();
  ~HostMachine();
  HostMachine(const HostMachine&) = delete;
  HostMachine& operator=(const HostMachine&) = delete;

  // In this order: the machine refers to the parts above it.
  Terminal terminal;
  SystemClock clock;
  HostPrinter printer;
  HostShell shell;
  PosixFs fs;
  Machine machine;

 private:
  Machine* previous_ = nullptr;
};

}  // namespace corvina::platform
