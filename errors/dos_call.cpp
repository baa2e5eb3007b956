/*
 * Opens, creates and closes DOS handles through the machine's DOS layer, with -1 standing for no
 * handle, so closing twice does nothing.
 */
#include "errors/dos_call.h"

#include "platform/machine.h"

namespace corvina {

DosHandle DosHandle::open(std::string_view path, int mode) {
  return DosHandle(platform::machine().dos.open(path, mode));
}

DosHandle DosHandle::create(std::string_view path, std::uint8_t attrs, std::string_view source) {
  return DosHandle(platform::machine().dos.create(path, attrs, source));
}

DosHandle& DosHandle::operator=(DosHandle&& other) noexcept {
  if (this != &other) {
    close_quietly();
    handle_ = std::exchange(other.handle_, -1);
  }
  return *this;
}

bool DosHandle::close() {
  if (handle_ < 0) return true;
  return platform::machine().dos.close(std::exchange(handle_, -1));
}

void DosHandle::close_quietly() {
  if (handle_ < 0) return;
  platform::Runtime& runtime = platform::machine().runtime;
  const int last_error = runtime.last_error();
  // Taking the record also empties it; whatever this close records is then dropped, and the values
  // held before it go back.
  const int record = take_critical_error();
  platform::machine().dos.close(std::exchange(handle_, -1));
  take_critical_error();
  restore_critical_record(record);
  runtime.set_last_error(last_error);
}

}  // namespace corvina
