/*
 * Turns the command line into one request and builds the texts for help and version.
 * read_arguments tries the options that stand alone first, then sorts the rest into options and
 * directories, refusing at the first option it cannot accept. It prints nothing and changes no
 * directory; main acts on the request. main searches the list from shipped_help_places for the
 * help file and also hands it to usage_text, so the help names the places in the order they are
 * tried.
 */
#include "program/program_options.h"

#include <system_error>
#include <utility>

#include "platform/bios/key_decoder.h"

namespace corvina {

namespace fs = std::filesystem;

namespace {

bool names_help(std::string_view arg) { return arg == "--help" || arg == "-h"; }

// The error carries no line feed, since main adds one when it prints it.
ProgramRequest refused(std::string error) {
  ProgramRequest request;
  request.what = ProgramRequest::What::refuse;
  request.error = std::move(error);
  return request;
}

}  // namespace

ProgramRequest read_arguments(std::span<const std::string_view> arguments) {
  ProgramRequest request;
  if (arguments.size() == 1 && names_help(arguments.front())) {
    request.what = ProgramRequest::What::help;
    return request;
  }
  if (arguments.size() == 1 && arguments.front() == "--version") {
    request.what = ProgramRequest::What::version;
    return request;
  }
  bool options_end = false;
  std::vector<std::string_view> dirs;
  for (const std::string_view arg : arguments) {
    // Only the first -- is dropped; after it everything is a directory, so "-- -x" starts in -x. A
    // lone - is a directory even without it.
    if (!options_end && arg == "--") {
      options_end = true;
    } else if (!options_end && (names_help(arg) || arg == "--version")) {
      // They stand alone: anything beside them is a usage error, as an unknown
      // argument is.
      return refused("corvina: " + std::string(arg) + " takes no other argument (corvina --help shows the usage)");
    } else if (!options_end && arg.size() > 1 && arg.front() == '-') {
      return refused("corvina: unknown option " + std::string(arg) + " (corvina --help shows the usage)");
    } else {
      dirs.push_back(arg);
    }
  }
  // Counted after the loop, so an unknown option is reported ahead of too many directories: "a b
  // -x" complains about -x.
  if (dirs.size() > 1) return refused("corvina: one directory at most (corvina --help shows the usage)");
  if (dirs.size() == 1) {
    // An empty start_dir in the request means the current directory, so an empty argument is
    // refused here instead of passing for no argument at all.
    if (dirs.front().empty()) return refused("corvina: the directory to start in is empty");
    request.start_dir = dirs.front();
  }
  return request;
}

std::vector<fs::path> shipped_help_places() {
  std::vector<fs::path> places;
  std::error_code ec;
  // The link leads to the running binary: /usr/local/bin/corvina gives /usr/local/bin/corvina.hlp
  // and /usr/local/share/corvina/corvina.hlp. If it cannot be read, only the configured place
  // remains.
  const fs::path binary = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    places.push_back(binary.parent_path() / "corvina.hlp");
    places.push_back(binary.parent_path().parent_path() / "share" / "corvina" / "corvina.hlp");
  }
  const fs::path configured = fs::path(CORVINA_SHARE_DIR) / "corvina.hlp";
  bool known = false;
  // Keeps the configured place from being listed twice when the binary runs from that same prefix.
  // The paths are compared as written, without resolving links.
  for (const fs::path& place : places) known = known || place == configured;
  if (!known) places.push_back(configured);
  return places;
}

std::string usage_text(const std::vector<fs::path>& help_places) {
  std::string text =
      "Usage: corvina [DIR]\n"
      "       corvina --help | --version\n"
      "\n"
      "A full-screen, keyboard-driven directory browser and file manager for a\n"
      "terminal of at least 80 columns and 25 rows. It starts in DIR, or in the\n"
      "current directory; quitting leaves the calling shell where it was.\n"
      "\n"
      "Environment:\n"
      "  CORVINA_DRIVES   the drive map, LETTER=PATH pairs separated by ';', e.g.\n"
      "                   'C=/;D=~/projects;A=/media/usb' (unset: C=/ and D=$HOME)\n"
      "  CORVINA_PRINTER  where printing goes: a file to append to, or '|command'\n"
      "                   to pipe each print job into (unset: '|lp' when lp is on\n"
      "                   the PATH, else there is no printer)\n"
      "  COMSPEC, SHELL   the interpreter of Ctrl+E, tried in this order (then /bin/sh)\n"
      "  NO_COLOR         set and not empty: the monochrome screen\n"
      "\n"
      "Keys of the browser:\n"
      "  Up, Down, PgUp, PgDn     move the bar a row, to the window's edge, a window on\n"
      "  Ctrl+PgUp, Ctrl+PgDn     the first rows of the listing, its last rows\n"
      "  Ctrl+G                   into the directory, parent or drive on the bar\n"
      "  Ctrl+M, Ctrl+U           mark, unmark the file on the bar and move down\n"
      "  Alt+M, Alt+U             mark, unmark every file\n"
      "  Ctrl+C, Ctrl+O           copy, move the marked files to a target typed\n"
      "  Ctrl+D, Alt+D            delete the marked files and empty directories\n"
      "  Ctrl+R, Ctrl+T, Ctrl+A   rename; set the date and time; set the attributes\n"
      "  Ctrl+F                   the filespec (wildcards) of the listing\n"
      "  Ctrl+V, Ctrl+P, Ctrl+L   view, print the marked files; print the listing\n"
      "  Ctrl+E                   run a command line\n"
      "  F5, F6, F7, F8, F9, F10  sort by size, extension, time, date, name; unsorted\n"
      "  F2, F4                   the verify switch; the other page of the key panel\n"
      "  F3                       the host's name of the file or directory on the bar\n"
      "  F1                       help for what is being asked\n"
      "  Ctrl+Alt+R               the release number\n"
      "  Esc                      quit (Y confirms)\n"
      "\n"
      "Keys a terminal may not send, and what to press instead:\n";
  // These rows come from the key decoder's own table, so a change there shows up in the help.
  for (const platform::KeyAlternative& a : platform::key_alternatives()) {
    std::string line = "  " + std::string(a.stands_for);
    // Pads the two blanks and the key name to 19 columns so the replacements line up. resize also
    // cuts, so a name needs at most 16 characters to keep a blank after it.
    line.resize(19, ' ');
    text += line + std::string(a.press) + "\n";
  }
  text +=
      "\n"
      "On the command line of Ctrl+E, F3 types in the host name of the entry that\n"
      "was on the bar, F4 those of the entries marked, in single quotes for sh.\n"
      "\n"
      "F1 shows help from corvina.hlp: the copy in the directory the browser\n"
      "starts in; else the copy that ships with the program, the first of these\n"
      "that exists, read wherever the drives lie:\n";
  for (const fs::path& place : help_places) text += "  " + place.string() + "\n";
  text +=
      "and when none is there, after asking, one found by searching the drives.\n"
      "\nSee corvina(1) for the keys and the rest.\n";
  return text;
}

// The literals are joined at compile time, so CORVINA_VERSION must be defined as a quoted string.
std::string version_text() { return "corvina " CORVINA_VERSION "\n"; }

}  // namespace corvina
