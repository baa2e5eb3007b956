#pragma once
// The machine: one object that owns the services the program runs on. It is
// installed once at program start; a test installs a simulated one.
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/host_parts.h"
#include "platform/keyboard.h"
#include "platform/runtime.h"
#include "platform/video.h"

namespace corvina::platform {

class Machine {
 public:
  explicit Machine(HostParts host)
      : host(host), keyboard(host.keys), console(video, keyboard), dos(*this), runtime(*this) {}
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  HostParts host;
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
