// What `cmake --install` puts in place: the program, its help file and its manual
// page, which man shows without a warning.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/sim/temp_folder.h"
#include "tests/support/file_text.h"
#include "tests/support/run_output.h"

namespace corvina::test {
namespace {

namespace fs = std::filesystem;

TEST(Install, PutsTheProgramItsHelpFileAndItsManualPageInPlace) {
  if (run_output("command -v cmake").empty()) GTEST_SKIP() << "cmake is not installed";
  const platform::sim::TempFolder folder("corvina-install");
  const fs::path prefix = folder.path() / "usr";
  // The program must lie directly in the build folder, since cmake_install.cmake is read from the
  // same place.
  const fs::path build = fs::path(CORVINA_BINARY).parent_path();
  // What `cmake --install` runs, except that the list of the files installed goes
  // to the scratch folder instead of the build folder.
  std::string script = read_file(build / "cmake_install.cmake");
  // The ${...} part is plain text to C++ and stays unexpanded in the script; CMake fills it in
  // when the script runs, so the search must match it literally.
  const std::string manifest = "\"" + build.string() + "/${CMAKE_INSTALL_MANIFEST}\"";
  const std::size_t at = script.find(manifest);
  // Stops the test before the replace below, which would throw on npos.
  ASSERT_NE(at, std::string::npos) << "the install script writes its manifest elsewhere";
  script.replace(at, manifest.size(), "\"" + folder.path().string() + "/${CMAKE_INSTALL_MANIFEST}\"");
  std::ofstream(folder.path() / "install.cmake") << script;
  // The -D must come before -P, or the script would not see the prefix. The output and exit status
  // are dropped, so the checks below judge the install by what it left on disk.
  run_output("cmake -DCMAKE_INSTALL_PREFIX=" + quoted(prefix.string()) + " -P " +
             quoted((folder.path() / "install.cmake").string()) + " >/dev/null 2>&1");
  EXPECT_NE(read_file(folder.path() / "install_manifest.txt").find(prefix.string() + "/bin/corvina"),
            std::string::npos);
  EXPECT_TRUE(fs::exists(prefix / "bin" / "corvina"));
  EXPECT_TRUE(fs::exists(prefix / "share" / "corvina" / "corvina.hlp"));
  // The page is installed uncompressed, so its text can be compared directly with the source.
  EXPECT_EQ(read_file(prefix / "share" / "man" / "man1" / "corvina.1"), read_file(CORVINA_MANUAL));
}

TEST(Install, TheManualPageShowsWithoutWarnings) {
  if (run_output("command -v man").empty()) GTEST_SKIP() << "man is not installed";
  // The fixed width keeps line breaks independent of the caller's terminal, and 2>&1 brings man's
  // warnings into the string searched below.
  const std::string shown = run_output("MANWIDTH=80 man --warnings -l " + quoted(CORVINA_MANUAL) + " 2>&1");
  EXPECT_EQ(shown.find("warning"), std::string::npos) << shown;
  // An empty result would hold no "warning" either, so these parts also prove that the page was
  // rendered.
  for (const char* part : {"NAME", "SYNOPSIS", "--help", "--version", "CORVINA_DRIVES", "CORVINA_PRINTER", "COMSPEC",
                           "NO_COLOR", "Shift+F11", "EXIT STATUS", "corvina " CORVINA_VERSION,
                           // a section for each command
                           "COPY (Ctrl+C)", "MOVE (Ctrl+O)", "DELETE (Ctrl+D, Alt+D)", "RENAME (Ctrl+R)",
                           "DATE AND TIME (Ctrl+T)", "ATTRIBUTES (Ctrl+A)", "FILESPEC (Ctrl+F)",
                           "VIEW (Ctrl+V)", "PRINT (Ctrl+P)", "LISTING PRINTOUT (Ctrl+L)", "RUNNING COMMANDS (Ctrl+E)",
                           "COPYING, MOVING AND DELETING", "NAMES AND ALIASES", "THE PRINTER", "ENVIRONMENT", "FILES"}) {
    EXPECT_NE(shown.find(part), std::string::npos) << part;
  }
}

}  // namespace
}  // namespace corvina::test
