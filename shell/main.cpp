// The program entry on the host: the real terminal and file system, the help file
// that ships with the program, and the shell loop.
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/host/host_machine.h"
#include "shell/shell_loop.h"
#include "view/help.h"

namespace {

namespace fs = std::filesystem;

// Where the shipped help file may be: beside the binary (the build tree), in the
// share folder of the prefix the binary is installed in, or in the share folder of
// the prefix the build was configured for.
fs::path shipped_help_file() {
  std::vector<fs::path> places;
  std::error_code ec;
  const fs::path binary = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    places.push_back(binary.parent_path() / "corvina.hlp");
    places.push_back(binary.parent_path().parent_path() / "share" / "corvina" / "corvina.hlp");
  }
  places.push_back(fs::path(CORVINA_SHARE_DIR) / "corvina.hlp");
  for (const fs::path& place : places) {
    if (fs::is_regular_file(place, ec)) return place;
  }
  return {};
}

std::string drive_root(int drive) { return std::string(1, static_cast<char>('A' + drive)) + ":\\"; }

// The DOS form of a host file, when its folder lies on a drive. The layer offers the
// way from a host directory to a drive and directory by entering it, so the current
// drive and directory, and the current directory of the drive that holds the file,
// are put back afterwards.
std::string dos_path_of(corvina::platform::Dos& dos, const fs::path& file) {
  const std::string start = dos.host_current_directory();
  std::string dos_path;
  if (dos.enter_host_directory(file.parent_path().string())) {
    const int drive = dos.current_drive();
    std::string dir;
    if (dos.current_directory(0, dir)) {
      std::string name = file.filename().string();
      for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      dos_path = drive_root(drive) + dir + (dir.empty() ? "" : "\\") + name;
    }
  }
  // At the start only the start drive stands anywhere but in its root.
  const int help_drive = dos.current_drive();
  if (dos.enter_host_directory(start) && dos.current_drive() != help_drive) {
    dos.change_directory(drive_root(help_drive));
  }
  return dos_path;
}

}  // namespace

int main() {
  if (!corvina::platform::Terminal::check_start()) return 1;
  corvina::platform::HostMachine host;
  const fs::path help = shipped_help_file();
  if (!help.empty()) {
    const std::string dos_path = dos_path_of(host.machine.dos, help);
    if (!dos_path.empty()) corvina::init_help_path(dos_path);
  }
  try {
    return corvina::run_program();
  } catch (const corvina::platform::ProgramExit& exit) {
    return exit.status;
  }
}
