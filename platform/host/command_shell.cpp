#include "platform/host/command_shell.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <optional>

#include "platform/host/descriptor.h"

namespace corvina::platform {

namespace {

// The interpreter's descriptors for the report of its final directory and for its
// interactive start-up file.
constexpr int record_fd = 3;
constexpr int startup_fd = 4;

// How much of the interpreter's start-up the runner understands.
enum class ShellKind {
  bash,   // -c, and interactive through --rcfile
  posix,  // -c, and interactive through ENV
  sh,     // a shell of the sh family: -c only
  other,  // not a shell the runner knows: the final directory stays unknown
};

ShellKind kind_of(const std::string& interpreter) {
  std::string_view base = interpreter;
  if (const auto slash = base.rfind('/'); slash != std::string_view::npos) base.remove_prefix(slash + 1);
  if (base == "bash") return ShellKind::bash;
  if (base == "sh" || base == "dash" || base == "ash") return ShellKind::posix;
  constexpr std::array<std::string_view, 9> family = {"ksh",  "ksh93", "mksh", "lksh", "pdksh",
                                                      "oksh", "zsh",   "yash", "posh"};
  for (const std::string_view name : family) {
    if (base == name) return ShellKind::sh;
  }
  return ShellKind::other;
}

std::string interpreter_name() {
  for (const char* variable : {"COMSPEC", "SHELL"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return value;
  }
  return "/bin/sh";
}

// Single quotes for the shell: the text comes back exactly.
std::string sh_quote(std::string_view text) {
  std::string out = "'";
  for (const char c : text) {
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

// Writes the logical and the physical directory, each ended by a NUL, to the report
// descriptor. `command` keeps a function of the line's named printf or pwd out of it.
constexpr std::string_view report_directory =
    "command printf '%s\\000%s\\000' \"$PWD\" \"$(command pwd -P)\" >&3 2>/dev/null";

// The -c script: the line runs in this shell through eval (so that a cd carries,
// and a syntax error names only the line), without the report descriptor; then the
// report. The EXIT trap covers an exit inside the line; a trap of the line's own
// takes its place, which leaves the report after eval.
std::string command_script(std::string_view line) {
  std::string script = "trap " + sh_quote(report_directory) + " EXIT\n";
  script += "eval " + sh_quote(line) + " " + std::to_string(record_fd) + ">&-\n";
  script += report_directory;
  script += '\n';
  return script;
}

// The start-up file of an interactive run: the report at its exit, then the user's
// own file. The program asks the user to type EXIT to come back, so EXIT works as
// exit unless the user has a command of that name. The file's own descriptor closes
// when it has been read; the report descriptor stays open in the session.
std::string interactive_startup(ShellKind kind) {
  std::string text = "trap " + sh_quote(report_directory) + " EXIT\n";
  text += "exec " + std::to_string(startup_fd) + "<&-\n";
  if (kind == ShellKind::bash) {
    text += "if [ -f ~/.bashrc ]; then . ~/.bashrc; fi\n";
  } else if (const char* user_env = std::getenv("ENV")) {
    text += "ENV=" + sh_quote(user_env) + "; export ENV\n";
    text += "if [ -r \"$ENV\" ]; then . \"$ENV\"; fi\n";
  } else {
    text += "unset ENV\n";
  }
  text += "command -v EXIT >/dev/null 2>&1 || alias EXIT=exit\n";
  return text;
}

void set_variable(std::vector<std::string>& env, const std::string& name, const std::string& value) {
  const std::string prefix = name + "=";
  for (std::string& entry : env) {
    if (entry.compare(0, prefix.size(), prefix) == 0) {
      entry = prefix + value;
      return;
    }
  }
  env.push_back(prefix + value);
}

bool same_directory(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && S_ISDIR(sa.st_mode) &&
         sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// What the interpreter reported while it ran.
struct DirectoryReport {
  std::string bytes;       // every report, each two NUL-ended fields
  std::string after_exec;  // the directory of a program the line replaced it with
};

// The last whole report: the logical directory when it is what it claims to be
// (else empty), and the physical one.
struct Reported {
  std::string logical;
  std::string physical;
};

Reported reported_directory(const std::string& bytes) {
  std::vector<std::string> fields;
  std::size_t begin = 0;
  for (std::size_t end = bytes.find('\0'); end != std::string::npos; end = bytes.find('\0', begin)) {
    fields.push_back(bytes.substr(begin, end - begin));
    begin = end + 1;
  }
  Reported r;
  if (fields.size() < 2) return r;
  const std::size_t last = fields.size() / 2 - 1;  // reports come in pairs of fields
  r.physical = fields[2 * last + 1];
  if (r.physical.empty() || r.physical.front() != '/') r.physical.clear();
  const std::string& logical = fields[2 * last];
  if (!r.physical.empty() && !logical.empty() && logical.front() == '/' && same_directory(logical, r.physical)) {
    r.logical = logical;
  }
  return r;
}

// Reads the report descriptor; true while it stays open. Its end before any report
// came means the interpreter ran another program in its place (exec closed it): that
// program's directory, as it starts, is where the line left off.
bool read_report(int fd, pid_t interpreter, DirectoryReport& report) {
  char chunk[4096];
  const ssize_t n = ::read(fd, chunk, sizeof chunk);
  if (n > 0) {
    report.bytes.append(chunk, static_cast<std::size_t>(n));
    return true;
  }
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
  if (report.bytes.find('\0') == std::string::npos) {
    char target[4096];
    const std::string link = "/proc/" + std::to_string(interpreter) + "/cwd";
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
    if (length > 0) report.after_exec.assign(target, static_cast<std::size_t>(length));
  }
  return false;
}

// The directory the interpreter ended in, as the program shows it: the way the
// command went (the interpreter starts with PWD set to the way the program came);
// known only physically, the directory the command started in keeps the form it was
// given in.
std::string final_directory(const DirectoryReport& report, const std::string& cwd) {
  const Reported reported = reported_directory(report.bytes);
  if (!reported.logical.empty()) return reported.logical;
  std::string dir = reported.physical.empty() ? report.after_exec : reported.physical;
  if (dir.empty() || dir.front() != '/') return {};
  if (!cwd.empty() && same_directory(dir, cwd)) return cwd;
  return dir;
}

// The two pipes of a run, both ends close-on-exec (the child gets its end on a number
// of its own): the one the interpreter reports its directory on, and the one an
// interactive session reads its startup commands from.
struct RunPipes {
  host_io::PipeEnds record = host_io::make_pipe(O_CLOEXEC);
  host_io::PipeEnds startup = host_io::make_pipe(O_CLOEXEC);
};

// An interactive session that is to report where it ends reads its startup commands
// from a descriptor of its own: bash through --rcfile, the others through ENV. False
// when the session cannot be given them.
bool hand_startup_commands(ShellKind kind, RunPipes& pipes, ChildSetup& setup) {
  if (kind == ShellKind::sh || !pipes.record.valid() || !pipes.startup.valid() ||
      !host_io::write_fully(pipes.startup.write.get(), interactive_startup(kind)).ok()) {
    return false;
  }
  pipes.startup.write.reset();
  setup.extra_fds.emplace_back(pipes.startup.read.get(), startup_fd);
  const std::string startup_path = "/dev/fd/" + std::to_string(startup_fd);
  if (kind == ShellKind::bash) {
    setup.argv.push_back("--rcfile");
    setup.argv.push_back(startup_path);
  } else {
    set_variable(setup.env, "ENV", startup_path);
  }
  return true;
}

// The interpreter's arguments for `line` (empty: an interactive session); true when
// it is to report the directory it ends in.
bool command_arguments(std::string_view line, ShellKind kind, RunPipes& pipes, ChildSetup& setup) {
  bool reports = false;
  if (!line.empty()) {
    setup.argv.push_back("-c");
    reports = kind != ShellKind::other && pipes.record.valid();
    setup.argv.push_back(reports ? command_script(line) : std::string(line));
  } else if (kind != ShellKind::other) {
    reports = hand_startup_commands(kind, pipes, setup);
    // -i: interactive even when the program's input is not a terminal.
    setup.argv.push_back("-i");
  }
  if (reports) setup.extra_fds.emplace_back(pipes.record.write.get(), record_fd);
  return reports;
}

// Starts the interpreter with the terminal handed over and waits for it to end,
// reading its report as it comes.
ChildStarted start_and_wait(ChildSetup& setup, RunPipes& pipes, bool reports, DirectoryReport& report) {
  const QuietInterrupts quiet;
  const TerminalHandover handover;
  setup.own_terminal = handover.active();
  ChildStarted started = start_child(setup);
  // Only the interpreter holds the write end now: its end is the interpreter's end.
  pipes.record.write.reset();
  pipes.startup.read.reset();
  if (started.pid > 0) {
    ChildWatch watch;
    if (reports) {
      ::fcntl(pipes.record.read.get(), F_SETFL, O_NONBLOCK);
      watch.fd = pipes.record.read.get();
      watch.readable = [&] { return read_report(pipes.record.read.get(), started.pid, report); };
    }
    wait_child(started.pid, setup.own_terminal, watch);
  }
  return started;
}

}  // namespace

CommandOutcome HostShell::run(std::string_view line, const std::string& cwd) {
  CommandOutcome outcome;
  const std::string name = interpreter_name();
  int dos_error = 0;
  ChildSetup setup;
  setup.program = find_program(name, dos_error);
  if (setup.program.empty()) {
    outcome.dos_error = dos_error;
    return outcome;
  }
  setup.argv.push_back(name);
  setup.env = current_environment();
  setup.cwd = cwd;
  // The interpreter's $PWD starts as the way the program came to the directory, not
  // whatever the program's own environment says.
  if (!cwd.empty() && cwd.front() == '/') set_variable(setup.env, "PWD", cwd);

  const ShellKind kind = kind_of(name);
  RunPipes pipes;
  const bool reports = command_arguments(line, kind, pipes, setup);

  DirectoryReport report;
  tty_.begin_child();
  const ChildStarted started = start_and_wait(setup, pipes, reports, report);
  tty_.end_child();

  if (started.pid < 0) {
    outcome.dos_error = started.dos_error;
    return outcome;
  }
  outcome.started = true;
  // An interactive session hands its report descriptor on to everything it runs, so
  // the descriptor's end says nothing about an exec there.
  if (line.empty()) report.after_exec.clear();
  if (reports) outcome.final_dir = final_directory(report, cwd);
  return outcome;
}

}  // namespace corvina::platform
