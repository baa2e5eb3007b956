#include "platform/host/host_machine.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string>

namespace corvina::platform {

namespace {

// Where the program was started, the way the user's shell went there ($PWD, when it
// names the working directory), else as the kernel names it; the root when that
// cannot be read.
std::string start_directory(HostFs& fs) {
  std::string cwd;
  if (fs.getcwd(cwd) != 0) return std::string(1, '/');
  const char* pwd = std::getenv("PWD");
  struct stat logical {}, physical {};
  if (pwd != nullptr && pwd[0] == '/' && ::stat(pwd, &logical) == 0 && ::stat(cwd.c_str(), &physical) == 0 &&
      logical.st_dev == physical.st_dev && logical.st_ino == physical.st_ino) {
    return pwd;
  }
  return cwd;
}

}  // namespace

HostMachine::HostMachine()
    : printer(HostPrinter::FromEnvironment{}),
      shell(terminal),
      machine(HostParts{terminal, terminal, terminal, clock, printer, shell, fs}) {
  terminal.attach(machine.video);
  if (terminal.monochrome()) machine.video.set_mode(7);
  machine.console.connect_speaker(&terminal);
  machine.dos.configure(parse_drive_map(std::getenv("CORVINA_DRIVES"), std::getenv("HOME")),
                        start_directory(fs));
  previous_ = install_machine(&machine);
}

HostMachine::~HostMachine() { install_machine(previous_); }

}  // namespace corvina::platform
