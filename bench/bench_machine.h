#pragma once
// The program's machine over the host file system exactly as the built program has
// it (PosixFs, no fault injection), with the simulated parts for everything that is
// not a file: a keyboard of the caller's choosing, captured streams, a virtual clock.
// Installed for as long as it lives; the process's working directory, which the DOS
// services move, is put back when it goes.
#include <fcntl.h>
#include <unistd.h>

#include "platform/host/posix_fs.h"
#include "platform/machine.h"
#include "platform/sim/sim_parts.h"

namespace corvina::bench_support {

class BenchMachine {
 public:
  explicit BenchMachine(platform::KeySource& keys)
      : machine(platform::HostParts{keys, tty, speaker, clock, printer, shell, fs}),
        cwd_(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    machine.video.set_mode(3);
    machine.console.connect_speaker(&speaker);
    previous_ = platform::install_machine(&machine);
  }
  ~BenchMachine() {
    platform::install_machine(previous_);
    if (cwd_ >= 0) {
      [[maybe_unused]] const int back = ::fchdir(cwd_);
      ::close(cwd_);
    }
  }
  BenchMachine(const BenchMachine&) = delete;
  BenchMachine& operator=(const BenchMachine&) = delete;

  platform::sim::CapturedTty tty;
  platform::sim::CountingSpeaker speaker;
  platform::sim::VirtualClock clock;
  platform::sim::SimPrinter printer;
  platform::sim::SimShell shell;
  platform::PosixFs fs;
  platform::Machine machine;

 private:
  int cwd_;
  platform::Machine* previous_ = nullptr;
};

}  // namespace corvina::bench_support
