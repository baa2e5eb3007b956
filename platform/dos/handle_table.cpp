// The table of open handles.
#include "platform/dos/handle_table.h"

namespace corvina::platform {

HandleState* HandleTable::find(int number) {
  // Numbers 5 to 64 pass; this must precede index(), whose unsigned result would wrap below 5.
  if (number < first || number >= first + slots) return nullptr;
  HandleState& h = handles_[index(number)];
  return h.fd >= 0 ? &h : nullptr;
}

int HandleTable::free_number() const {
  for (int i = 0; i < slots; ++i) {
    // The slot stays free until its fd is set.
    if (handles_[static_cast<std::size_t>(i)].fd < 0) return first + i;
  }
  return -1;
}

}  // namespace corvina::platform
