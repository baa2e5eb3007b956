// The target of copy and move as typed: the parts the path splitter gives, the
// prefix, the new extension and the comparison with the directory shown.
#include <gtest/gtest.h>

#include <string>

#include "browser/copy_target.h"

namespace corvina {
namespace {

// Checks the target as plain text, with no disk and no browser. make_copy_target() splits what was
// typed into a prefix and a new extension, is_current_directory() compares the result with the
// drive and directory shown, and the prefix put before a file's name gives the path it is copied
// to. The directory is passed without its leading backslash, "WORK" for C:\WORK.
TEST(CopyTarget, TheWorkedTargetsWithDriveCAndTheDirectoryWork) {
  struct Case {
    const char* typed;
    const char* prefix;
    const char* extension;
    bool current;
    const char* for_report_txt;
  };
  const Case cases[] = {
      {"A:", "A:", "", false, "A:REPORT.TXT"},
      {"A:\\BACKUP", "A:\\BACKUP\\", "", false, "A:\\BACKUP\\REPORT.TXT"},
      {"A:\\OLD.DIR", "A:\\OLD.DIR\\", "", false, "A:\\OLD.DIR\\REPORT.TXT"},
      {"\\.BAK", "\\", ".BAK", false, "\\REPORT.BAK"},
      {".BAK", "", ".BAK", true, "REPORT.BAK"},
      {"A:\\BACKUP\\.BAK", "A:\\BACKUP\\", ".BAK", false, "A:\\BACKUP\\REPORT.BAK"},
      {"C:\\WORK", "C:\\WORK\\", "", true, "C:\\WORK\\REPORT.TXT"},
      // Further forms.
      {"A:.BAK", "A:", ".BAK", false, "A:REPORT.BAK"},
      {"C:", "C:", "", true, "C:REPORT.TXT"},
      {"C:\\WORK\\", "C:\\WORK\\", "", true, "C:\\WORK\\REPORT.TXT"},
      {"\\WORK\\.BAK", "\\WORK\\", ".BAK", true, "\\WORK\\REPORT.BAK"},
      {"D:\\WORK", "D:\\WORK\\", "", false, "D:\\WORK\\REPORT.TXT"},
      {"SUB", "SUB\\", "", false, "SUB\\REPORT.TXT"},
      {"\\", "\\", "", false, "\\REPORT.TXT"},
      // Relative forms are not the directory shown by their text; the engine knows
      // them by the file they reach.
      {".", ".\\", "", false, ".\\REPORT.TXT"},
      {"..\\WORK", "..\\WORK\\", "", false, "..\\WORK\\REPORT.TXT"},
      {"..\\.BAK", "..\\", ".BAK", false, "..\\REPORT.BAK"},
      {"A:\\X.Y.Z", "A:\\X.Y.Z\\", "", false, "A:\\X.Y.Z\\REPORT.TXT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const CopyTarget target = make_copy_target(c.typed, "C:", "WORK");
    EXPECT_EQ(target.prefix, c.prefix);
    EXPECT_EQ(target.extension, c.extension);
    EXPECT_EQ(is_current_directory(target, "C:", "WORK"), c.current);
    const std::string name = target.extension.empty() ? "REPORT.TXT" : with_extension("REPORT.TXT", target.extension);
    EXPECT_EQ(target.prefix + name, c.for_report_txt);
  }
}

// The root is passed as an empty directory. A bare C: means that drive's current directory and so
// matches as well, while A: fails on the drive alone.
TEST(CopyTarget, InTheRootTheRootIsTheCurrentDirectory) {
  EXPECT_TRUE(is_current_directory(make_copy_target("\\", "C:", ""), "C:", ""));
  EXPECT_TRUE(is_current_directory(make_copy_target("C:", "C:", ""), "C:", ""));
  EXPECT_FALSE(is_current_directory(make_copy_target("A:", "C:", ""), "C:", ""));
  EXPECT_TRUE(is_current_directory(make_copy_target("C:\\DOCS\\SUB", "C:", "DOCS\\SUB"), "C:", "DOCS\\SUB"));
}

// A name that ends in a dot must not get a second one, and a short extension may be replaced by a
// longer one. Where old and new agree, the result is the source's own name.
TEST(CopyTarget, ANewExtensionReplacesTheOldOneOrIsAdded) {
  EXPECT_EQ(with_extension("REPORT.TXT", ".BAK"), "REPORT.BAK");
  EXPECT_EQ(with_extension("README.", ".BAK"), "README.BAK");
  EXPECT_EQ(with_extension("ABCDEFGH.C", ".OLD"), "ABCDEFGH.OLD");
  EXPECT_EQ(with_extension("A.B", ".B"), "A.B");
}

}  // namespace
}  // namespace corvina
