#pragma once
// The host command interpreter: COMSPEC, else SHELL, else /bin/sh, given the line
// with -c (started interactively for an empty line), on the terminal.
//
// For the sh family the interpreter reports the directory it ends in through a pipe
// of its own: the line runs through eval in the interpreter itself, so that nothing
// of the program's shows in the line's messages and a trap of the line's own cannot
// take the report's place; the report is the logical directory ($PWD, with the
// physical one to check it by). A line that replaces the interpreter (exec) is
// followed to the directory it ran the new program in. No file is ever written.
#include <string>
#include <string_view>

#include "platform/host/child_process.h"
#include "platform/host_api/host_parts.h"

namespace corvina::platform {

class HostShell : public CommandShell {
 public:
  explicit HostShell(Teletype& tty) : tty_(tty) {}
  CommandOutcome run(std::string_view line, const std::string& cwd) override;

 private:
  Teletype& tty_;
};

}  // namespace corvina::platform
