/*
 * Keeps one process-wide pointer to the current machine and never deletes what it points to.
 */
#include "platform/machine.h"

#include <cstdio>
#include <cstdlib>

namespace corvina::platform {

namespace {
Machine* installed = nullptr;
}

Machine& machine() {
  if (installed == nullptr) {
    std::fputs("corvina: no machine installed\n", stderr);
    std::abort();
  }
  return *installed;
}

Machine* install_machine(Machine* m) {
  // Handed back so that a caller can reinstall it later.
  Machine* previous = installed;
  installed = m;
  return previous;
}

}  // namespace corvina::platform
