// The program's command line and its usage text.
#include "program/program_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvina {
namespace {

using What = ProgramRequest::What;

TEST(ProgramOptions, ArgumentsMakeTheirRequest) {
  struct Case {
    // The views point at string literals, which outlive the table.
    std::vector<std::string_view> arguments;
    What what;
    std::string start_dir;
    std::string error;
  };
  // An empty start_dir in a run request means that no directory was given, which is why an
  // explicit empty argument is refused instead of run. After "--" an argument is a directory even
  // if it looks like an option, and a lone "-" is one too. With --version in front, however, "--"
  // counts as another argument.
  const Case cases[] = {
      {{}, What::run, "", ""},
      {{"/tmp"}, What::run, "/tmp", ""},
      {{"--", "-odd-name"}, What::run, "-odd-name", ""},
      {{"-"}, What::run, "-", ""},
      {{"--help"}, What::help, "", ""},
      {{"-h"}, What::help, "", ""},
      {{"--version"}, What::version, "", ""},
      // --help and --version stand alone.
      {{"--help", "--version"}, What::refuse, "", "corvina: --help takes no other argument (corvina --help shows the usage)"},
      {{"--help", "extra"}, What::refuse, "", "corvina: --help takes no other argument (corvina --help shows the usage)"},
      {{"/tmp", "-h"}, What::refuse, "", "corvina: -h takes no other argument (corvina --help shows the usage)"},
      {{"--version", "--"}, What::refuse, "", "corvina: --version takes no other argument (corvina --help shows the usage)"},
      {{"--", "--help"}, What::run, "--help", ""},
      {{"-x"}, What::refuse, "", "corvina: unknown option -x (corvina --help shows the usage)"},
      {{"--frobnicate", "--help"}, What::refuse, "", "corvina: unknown option --frobnicate (corvina --help shows the usage)"},
      {{"a", "b"}, What::refuse, "", "corvina: one directory at most (corvina --help shows the usage)"},
      {{""}, What::refuse, "", "corvina: the directory to start in is empty"},
  };
  for (const Case& c : cases) {
    std::string shown;
    // The brackets set an empty argument, shown as [], apart from no arguments at all, shown as
    // nothing.
    for (std::string_view a : c.arguments) shown += "[" + std::string(a) + "]";
    const ProgramRequest request = read_arguments(c.arguments);
    EXPECT_EQ(request.what, c.what) << shown;
    EXPECT_EQ(request.start_dir, c.start_dir) << shown;
    EXPECT_EQ(request.error, c.error) << shown;
    // A refusal must fit on one line, so the message carries no line end of its own.
    EXPECT_EQ(request.error.find('\n'), std::string::npos) << shown;
  }
}

TEST(ProgramOptions, UsageNamesWhatAUserCanSet) {
  const std::string text = usage_text({"/opt/corvina/share/corvina/corvina.hlp"});
  // The parts with runs of blanks also pin the columns of the key table, so realigning it in the
  // usage text means changing them here.
  for (const char* part : {"Usage: corvina [DIR]", "--help", "--version", "CORVINA_DRIVES", "C=/;D=~/projects",
                           "CORVINA_PRINTER", "|command", "COMSPEC, SHELL", "/bin/sh", "NO_COLOR",
                           "Ctrl+M           Shift+F11", "Ctrl+M           Alt+Shift+M", "Ctrl+Esc         Shift+F12",
                           "Ctrl+Alt+R       Alt+Shift+R", "/opt/corvina/share/corvina/corvina.hlp", "corvina(1)"}) {
    EXPECT_NE(text.find(part), std::string::npos) << part << " in:\n" << text;
  }
  // Measures each line without its line end, in bytes, so 80 passes and 81 fails. Text after the
  // last line end would not be measured.
  for (std::size_t begin = 0, end; (end = text.find('\n', begin)) != std::string::npos; begin = end + 1) {
    EXPECT_LE(end - begin, 80u) << text.substr(begin, end - begin);
  }
  // CORVINA_VERSION has to be a string literal, since it is joined to its neighbours at compile
  // time.
  EXPECT_EQ(version_text(), "corvina " CORVINA_VERSION "\n");
}

}  // namespace
}  // namespace corvina
