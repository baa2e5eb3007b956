// The critical-error handler: it records the DOS extended error of a failing DOS call
// and tells DOS to ignore the error, so that the call returns to the program, which
// then offers the disk error dialog.
#include <cstdint>

#include "common/program_values.h"
#include "errors/critical.h"
#include "platform/machine.h"

namespace corvina {

namespace {

struct CriticalRecord {
  // The last extended error recorded by the handler; 0 when nothing was recorded
  // since the last take_critical_error.
  std::uint16_t error = 0;
  // The handler that was in force before install_critical_handler.
  platform::CriticalHandler saved_vector = nullptr;
};
CriticalRecord& record() { return program_part<CriticalRecord>(); }

}  // namespace

platform::CriticalAction record_critical_error(const platform::CriticalError& error) {
  // The layer hands over the extended error; function 59h gives the same code.
  record().error = error.error != 0 ? error.error : platform::machine().dos.extended_error().code;
  return platform::CriticalAction::ignore;
}

void install_critical_handler() {
  platform::Dos& dos = platform::machine().dos;
  // Installing twice must not save our own handler as the one to put back.
  if (dos.critical_vector() != &record_critical_error) record().saved_vector = dos.critical_vector();
  dos.set_critical_vector(&record_critical_error);
}

void restore_critical_handler() {
  platform::Dos& dos = platform::machine().dos;
  if (dos.critical_vector() == &record_critical_error) dos.set_critical_vector(record().saved_vector);
}

void restore_critical_record(int code) { record().error = static_cast<std::uint16_t>(code); }

int take_critical_error() {
  const int code = record().error;
  record().error = 0;
  return code;
}

}  // namespace corvina
