/*
 * Builds a complete machine for a test on keys, speaker, clock and printer of its own, with each
 * drive a folder below a temporary root, and makes it the installed one. Construction saves the
 * working directory and the machine installed before; destruction puts both back, so machines that
 * overlap must end in reverse order. The helpers write files to drive C and read the screen with
 * rows and columns counted from 1, where Video counts from 0.
 */
#include "platform/sim/sim_machine.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <system_error>

namespace corvina::platform::sim {

namespace fs = std::filesystem;

SimMachine::SimMachine(SimOptions options)
    : machine(HostParts{keys, tty, speaker, clock, printer, shell, fs}), root(temp.path()) {
  // The DOS services move the process into the drives; the destructor moves it back.
  saved_cwd_.reset(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  try {
    DriveMap drives;
    for (const char letter : options.drives) {
      const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
      fs::create_directories(drive_dir(upper));
      drives.push_back({upper, drive_dir(upper).string()});
    }
    // The test starts on drive C, or on the first drive when there is no C.
    char start_letter = 'C';
    // Drives "DE" start on D; an empty list keeps C.
    if (options.drives.find_first_of("Cc") == std::string::npos && !drives.empty()) {
      start_letter = drives.front().letter;
    }
    const fs::path start = drive_dir(start_letter) / options.start_dir;
    fs::create_directories(start);
    machine.dos.configure(drives, fs::weakly_canonical(start).string());
    machine.video.set_mode(options.video_mode);
    machine.runtime.set_far_heap_limit(options.far_heap_limit);
    machine.console.connect_speaker(&speaker);
    printer.clock = &clock;
  } catch (...) {
    // A constructor that throws gets no destructor call, so the directory must be restored here.
    restore_cwd();
    throw;
  }
  // Done last, so a failed construction never leaves a half-built machine installed.
  previous_ = install_machine(&machine);
}

SimMachine::~SimMachine() {
  install_machine(previous_);
  restore_cwd();
}

void SimMachine::restore_cwd() {
  if (!saved_cwd_.valid()) return;
  // Only reported, not thrown, because the destructor comes through here.
  if (::fchdir(saved_cwd_.get()) != 0) std::perror("corvina test: cannot return to the working directory");
  saved_cwd_.reset();
}

fs::path SimMachine::write_file(const std::string& relative, std::string_view content) {
  const fs::path path = drive_dir('C') / relative;
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  // Closing before the test lets an error in the final flush show in the stream state.
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path.string());
  return path;
}

std::string SimMachine::row(int row) const { return machine.video.row_text(row - 1); }

std::string SimMachine::text(int row, int column, int length) const {
  std::string out;
  for (int i = 0; i < length; ++i) out += static_cast<char>(ch(row, column + i));
  return out;
}

std::uint8_t SimMachine::ch(int row, int column) const {
  return machine.video.cell(row - 1, column - 1).ch;
}

std::uint8_t SimMachine::attr(int row, int column) const {
  return machine.video.cell(row - 1, column - 1).attr;
}

std::string SimMachine::screen() const {
  std::string out;
  for (int r = 1; r <= Video::rows; ++r) {
    out += row(r);
    out += '\n';
  }
  return out;
}

}  // namespace corvina::platform::sim
