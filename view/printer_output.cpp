#include "view/printer_output.h"

#include "platform/machine.h"

namespace corvina {

printer_job::~printer_job() { platform::machine().runtime.printer_close(); }

bool printer_stream::flush() {
  if (!failed_ && !pending_.empty()) failed_ = !platform::machine().runtime.printer_write(pending_);
  pending_.clear();
  return !failed_;
}

void printer_stream::start_again() {
  pending_.clear();
  failed_ = false;
}

}  // namespace corvina
