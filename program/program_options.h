#pragma once
// The command line of the program on the host: corvina [DIR], corvina --help,
// corvina --version; and the usage text that --help prints.
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvina {

struct ProgramRequest {
  enum class What { run, help, version, refuse };
  What what = What::run;
  std::string start_dir;  // with run: the directory to start in; empty: where it is
  std::string error;      // with refuse: the one line that says why
};

// The request the arguments (without the program's name) make.
ProgramRequest read_arguments(std::span<const std::string_view> arguments);

// Where the shipped help file may be, in the order it is looked for there: beside
// the binary (the build tree), in the share folder of the prefix the binary is
// installed in, and in the share folder of the prefix the build was configured for.
std::vector<std::filesystem::path> shipped_help_places();

// What --help prints.
std::string usage_text(const std::vector<std::filesystem::path>& help_places);

// What --version prints.
std::string version_text();

}  // namespace corvina
