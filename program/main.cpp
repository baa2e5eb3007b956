// The program entry on the host: the command line, the real terminal and file
// system, the help file that ships with the program, and the shell loop. Whatever
// ends the program, the terminal is put back first and the reason, if it is an
// error, is said on one line.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "platform/host/host_machine.h"
#include "program/program_options.h"
#include "program/shell_loop.h"
#include "view/help.h"

namespace {

namespace fs = std::filesystem;

constexpr int status_refused = 2;     // a bad command line
constexpr int status_cannot_run = 1;  // no usable terminal, or an error of the program's

fs::path find_shipped_help() {
  std::error_code ec;
  for (const fs::path& place : corvina::shipped_help_places()) {
    if (fs::is_regular_file(place, ec)) return place;
  }
  return {};
}

int run() {
  corvina::platform::HostMachine host;
  corvina::shipped_help_file() = find_shipped_help().string();
  return corvina::run_program();
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const corvina::ProgramRequest request = corvina::read_arguments(arguments);
  switch (request.what) {
    case corvina::ProgramRequest::What::help:
      std::fputs(corvina::usage_text(corvina::shipped_help_places()).c_str(), stdout);
      return 0;
    case corvina::ProgramRequest::What::version:
      std::fputs(corvina::version_text().c_str(), stdout);
      return 0;
    case corvina::ProgramRequest::What::refuse:
      std::fprintf(stderr, "%s\n", request.error.c_str());
      return status_refused;
    case corvina::ProgramRequest::What::run:
      break;
  }
  if (!request.start_dir.empty()) {
    if (::chdir(request.start_dir.c_str()) != 0) {
      std::fprintf(stderr, "corvina: cannot start in %s: %s\n", request.start_dir.c_str(), std::strerror(errno));
      return status_refused;
    }
    // As cd would: the way there, from where the shell was, for the start directory.
    const char* pwd = std::getenv("PWD");
    const fs::path way = request.start_dir.front() == '/' || pwd == nullptr || pwd[0] != '/'
                             ? fs::path(request.start_dir)
                             : fs::path(pwd) / request.start_dir;
    ::setenv("PWD", way.lexically_normal().string().c_str(), 1);
  }
  if (!corvina::platform::Terminal::check_start()) return status_cannot_run;
  // The machine lives inside the try: by the time a handler runs, the terminal has
  // been put back and the line lands on the ordinary screen.
  try {
    return run();
  } catch (const corvina::platform::ProgramExit& exit) {
    return exit.status;
  } catch (const std::bad_alloc&) {
    std::fputs("corvina: out of memory\n", stderr);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "corvina: %s\n", e.what());
  } catch (...) {
    std::fputs("corvina: an unexpected error ended the program\n", stderr);
  }
  return status_cannot_run;
}
