// The Debian package that scripts/package makes of the built program: its name, its
// contents and dependencies, the program started from it, and lintian's verdict.
// The package is unpacked into a scratch folder (dpkg -x) rather than installed:
// installing would change the machine the other tests run on, and needs root.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/sim/temp_folder.h"
#include "tests/support/run_output.h"
#include "tests/support/sanitized.h"

namespace corvina::test {
namespace {

namespace fs = std::filesystem;

// The output (standard output and error) of a shell command, and its exit status.
struct Outcome {
  std::string out;
  int status = -1;
};
Outcome run(const std::string& command) {
  const std::string out = run_output("(" + command + ") 2>&1; printf '\\n--status=%d' $?");
  const std::size_t at = out.rfind("\n--status=");
  if (at == std::string::npos) return {out, -1};
  return {out.substr(0, at), std::atoi(out.c_str() + at + 10)};
}

bool has_tool(const char* tool) { return !run_output(std::string("command -v ") + tool).empty(); }

class PackageTest : public ::testing::Test {
 protected:
  void SetUp() override {
#if CORVINA_ASAN
    GTEST_SKIP() << "the package is made of the normal build, and tested there";
#endif
    for (const char* tool : {"dpkg-deb", "dpkg-shlibdeps", "lintian", "cmake"}) {
      if (!has_tool(tool)) GTEST_SKIP() << tool << " is not installed (scripts/deps installs it)";
    }
    folder_.emplace("corvina-deb");
    dir_ = folder_->path();
  }
  std::optional<platform::sim::TempFolder> folder_;
  fs::path dir_;
};

TEST_F(PackageTest, BuildsAPackageThatInstallsTheProgramItsHelpAndItsManual) {
  const fs::path build = fs::path(CORVINA_BINARY).parent_path();
  const Outcome made = run(quoted(std::string(CORVINA_SOURCE_DIR) + "/scripts/package") + " --build " +
                       quoted(build.string()) + " --out " + quoted((dir_ / "out").string()));
  ASSERT_EQ(made.status, 0) << made.out;
  std::string arch = run_output("dpkg --print-architecture");
  arch = arch.substr(0, arch.find('\n'));
  const fs::path deb = dir_ / "out" / ("corvina_" CORVINA_VERSION "_" + arch + ".deb");
  ASSERT_TRUE(fs::exists(deb)) << made.out;

  // What it holds: the program, its help file, the manual page, the copyright, each
  // owned by root.
  const Outcome listed = run("dpkg-deb -c " + quoted(deb.string()));
  ASSERT_EQ(listed.status, 0) << listed.out;
  for (const char* file : {"./usr/bin/corvina", "./usr/share/corvina/corvina.hlp", "./usr/share/man/man1/corvina.1.gz",
                           "./usr/share/doc/corvina/copyright", "./usr/share/doc/corvina/changelog.gz"})
    EXPECT_NE(listed.out.find(std::string(file) + "\n"), std::string::npos) << file << " in:\n" << listed.out;
  std::istringstream lines(listed.out);
  for (std::string line; std::getline(lines, line);) EXPECT_NE(line.find(" root/root "), std::string::npos) << line;

  const Outcome fields = run("dpkg-deb -f " + quoted(deb.string()) + " Package Version Architecture Depends");
  EXPECT_NE(fields.out.find("Package: corvina\n"), std::string::npos) << fields.out;
  EXPECT_NE(fields.out.find("Version: " CORVINA_VERSION "\n"), std::string::npos) << fields.out;
  EXPECT_NE(fields.out.find("libncursesw6"), std::string::npos) << fields.out;

  // Unpacked, the program runs, is stripped, and finds the help file beside it.
  const fs::path root = dir_ / "root";
  ASSERT_EQ(run("dpkg -x " + quoted(deb.string()) + " " + quoted(root.string())).status, 0);
  const std::string program = quoted((root / "usr" / "bin" / "corvina").string());
  const Outcome version = run(program + " --version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "corvina " CORVINA_VERSION "\n");
  EXPECT_NE(run(program + " --help").out.find((root / "usr" / "share" / "corvina" / "corvina.hlp").string()),
            std::string::npos);
  if (has_tool("readelf")) {
    const Outcome sections = run("readelf -S " + program);
    EXPECT_EQ(sections.out.find(".symtab"), std::string::npos) << "not stripped";
    EXPECT_EQ(sections.out.find(".debug_info"), std::string::npos) << "not stripped";
  }
  EXPECT_GT(fs::file_size(root / "usr" / "share" / "corvina" / "corvina.hlp"), 0u);

  // lintian finds no error.
  // (lintian leaves files of its own in TMPDIR: they go with the scratch folder.)
  fs::create_directory(dir_ / "tmp");
  const Outcome checked = run("TMPDIR=" + quoted((dir_ / "tmp").string()) + " lintian " + quoted(deb.string()));
  std::istringstream verdict(checked.out);
  for (std::string line; std::getline(verdict, line);) EXPECT_NE(line.rfind("E: ", 0), 0u) << line;
}

}  // namespace
}  // namespace corvina::test
