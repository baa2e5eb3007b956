#pragma once
// The simulated machine of the tests: scripted keyboard, captured streams, counted
// beeps, virtual time, a printer with settable status, a recording command shell,
// and drives that are real temporary directories under a fault-injecting HostFs.
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/descriptor.h"
#include "platform/host/posix_fs.h"
#include "platform/machine.h"
#include "platform/sim/fault_fs.h"
#include "platform/sim/sim_parts.h"
#include "platform/sim/temp_folder.h"

namespace corvina::platform::sim {

struct SimOptions {
  std::string drives = "C";    // a directory is made for each letter: <root>/<letter>
  std::string start_dir;       // where to start, relative to drive C's directory
  int video_mode = 3;
  std::size_t far_heap_limit = 0;  // 0: no limit
};

// Builds the machine over a fresh temporary directory and installs it; the
// destructor uninstalls it and takes the process back to the working directory it
// had, and then the directory goes.
class SimMachine {
 public:
  explicit SimMachine(SimOptions options = {});
  ~SimMachine();
  SimMachine(const SimMachine&) = delete;
  SimMachine& operator=(const SimMachine&) = delete;

  ScriptKeys keys;
  CapturedTty tty;
  CountingSpeaker speaker;
  VirtualClock clock;
  SimPrinter printer;
  SimShell shell;
  PosixFs posix;
  FaultFs fs{posix};
  Machine machine;

  TempFolder temp{"corvina-test"};  // removed after the destructor has run
  std::filesystem::path root;       // the temporary directory
  std::filesystem::path drive_dir(char letter) const { return root / std::string(1, letter); }
  // Creates (or replaces) a file below drive C's directory, making its folders.
  std::filesystem::path write_file(const std::string& relative, std::string_view content);

  // Screen, 1-based as the program counts: the text of a row, a run of cells, a cell.
  std::string row(int row) const;
  std::string text(int row, int column, int length) const;
  std::uint8_t ch(int row, int column) const;
  std::uint8_t attr(int row, int column) const;
  // The rows of the screen joined by line feeds, for failure messages.
  std::string screen() const;

 private:
  Machine* previous_ = nullptr;
  host_io::OwnedFd saved_cwd_;  // the process's working directory before, as a descriptor

  void restore_cwd();
};

}  // namespace corvina::platform::sim
