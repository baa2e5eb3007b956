#pragma once
// The machine: one object that owns the services the program runs on. It is
// installed once at program start; a test installs a simulated one.
#include "platform/bios/console.h"
#include "platform/dos/dos.h"
#include "platform/host_api/host_parts.h"
#include "platform/bios/keyboard.h"
#include "platform/runtime/runtime.h"
#include "platform/bios/video.h"

namespace corvina::platform {

class Machine {
 public:
  explicit Machine(HostParts host)
      : host(host), keyboard(host.keys), console(video, keyboard), dos(this->host, last_error),
        runtime(this->host, dos, last_error) {}
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  HostParts host;
  int last_error = 0;  // the C runtime's error number, set by the DOS calls and the runtime
  Video video;
  Keyboard keyboard;
  Console console;
  Dos dos;
  Runtime runtime;
};

// The installed machine. Calling it with none installed is a programming error.
Machine& machine();
// Installs `m` (or none, with nullptr) and returns the one installed before.
Machine* install_machine(Machine* m);

}  // namespace corvina::platform
