// The date and time of an open file in years a DOS date word cannot hold.
#include <sys/stat.h>

#include <ctime>

#include "platform/dos/dos.h"
#include "platform/dos/dos_state.h"

namespace corvina::platform {

bool Dos::file_year(int handle, int& year) {
  State& s = *state_;
  HandleState* h = s.handles.find(handle);
  if (h == nullptr) return s.fail(dos_invalid_handle);
  struct stat st;
  const HostResult found = s.host(h->drive, {}, [&] { return s.fs.fstat(h->fd, st); });
  if (found.failed()) return s.fail(found.critical != 0 ? found.critical : dos_access_denied);
  std::tm local{};
  if (localtime_r(&st.st_mtime, &local) == nullptr) return s.fail(dos_access_denied);
  year = local.tm_year + 1900;
  return true;
}

bool Dos::set_file_time_in_year(int handle, std::uint16_t date, std::uint16_t time, int year) {
  if (!set_file_time(handle, date, time)) return false;
  state_->handles.find(handle)->stamp_year = year;
  return true;
}

}  // namespace corvina::platform
