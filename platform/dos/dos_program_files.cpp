// The program's own files (the help file it ships), opened by their host path
// whatever the drive map: they need not lie on any drive.
#include <fcntl.h>
#include <sys/stat.h>

#include "platform/dos/dos.h"
#include "platform/dos/dos_state.h"

namespace corvina::platform {

int Dos::open_program_file(const std::string& host_path) {
  State& s = *state_;
  const int number = s.handles.free_number();
  if (number < 0) return s.refuse(dos_too_many_open);
  // Quiet: the file is no medium the user chose, so a fault here is no question for
  // the user; the caller falls back to what it does without the file.
  const Access quiet{false, true};
  const HostResult fd =
      s.host(s.drives.current(), quiet, [&] { return s.fs.open(host_path, O_RDONLY | O_NONBLOCK | O_NOCTTY); });
  if (fd.failed()) return s.refuse(fd.error(true));
  const int descriptor = static_cast<int>(fd.value);
  struct stat st;
  if (s.fs.fstat(descriptor, st) != 0 || !S_ISREG(st.st_mode)) {
    s.fs.close(descriptor);
    return s.refuse(dos_access_denied);
  }
  HandleState& h = s.handles.slot(number);
  h = HandleState{};
  h.fd = descriptor;
  h.drive = s.drives.current();
  h.readable = true;
  h.changeable = false;
  return number;
}

}  // namespace corvina::platform
