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

// The DOS form of a host file, when its folder lies on a drive.
std::string dos_path_of(corvina::platform::Dos& dos, const fs::path& file) {
  std::string dir;
  if (!dos.dos_directory_of(file.parent_path().string(), dir)) return {};
  std::string name = file.filename().string();
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return dir + (dir.back() == '\\' ? "" : "\\") + name;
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
