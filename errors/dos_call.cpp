#include "errors/dos_call.h"

#include "platform/machine.h"

namespace corvina {

dos_handle dos_handle::open(std::string_view path, int mode) {
  return dos_handle(platform::machine().dos.open(path, mode));
}

dos_handle dos_handle::create(std::string_view path, std::uint8_t attrs, std::string_view source) {
  return dos_handle(platform::machine().dos.create(path, attrs, source));
}

dos_handle& dos_handle::operator=(dos_handle&& other) noexcept {
  if (this != &other) {
    close_quietly();
    handle_ = std::exchange(other.handle_, -1);
  }
  return *this;
}

bool dos_handle::close() {
  if (handle_ < 0) return true;
  return platform::machine().dos.close(std::exchange(handle_, -1));
}

void dos_handle::close_quietly() {
  if (handle_ < 0) return;
  platform::Runtime& runtime = platform::machine().runtime;
  const int last_error = runtime.last_error();
  const int record = take_critical_error();
  platform::machine().dos.close(std::exchange(handle_, -1));
  take_critical_error();
  restore_critical_record(record);
  runtime.set_last_error(last_error);
}

}  // namespace corvina
