#include "fileops/overwrite_policy.h"

#include <cstdint>

#include "errors/dos_call.h"
#include "errors/messages.h"
#include "fileops/copy_engine.h"
#include "platform/machine.h"

namespace corvina {

namespace {

// The DOS existence test of a path; a critical error on the way counts as not there
// (the create that follows meets it again and reports it).
bool target_exists(const char* target) {
  std::uint8_t attrs = 0;
  return critical_call([&] { return platform::machine().dos.get_attributes(target, attrs); }).value;
}

// A file's date and time as one number whose order is the order of the fields,
// year first and the seconds last.
std::uint32_t stamp_of(int handle) {
  std::uint16_t date = 0;
  std::uint16_t time = 0;
  platform::machine().dos.file_time(handle, date, time);
  return static_cast<std::uint32_t>(date) << 16 | time;
}

// Replace older files: the target is written only when it is older than the source.
TargetStep replace_if_older(int source, const char* target) {
  DosHandle existing = DosHandle::open(target, platform::open_read);
  if (!existing.is_open()) return TargetStep::fail;
  const bool older = stamp_of(existing.get()) < stamp_of(source);
  (void)existing.close();  // only read: nothing of it can be lost
  return older ? TargetStep::write : TargetStep::skip;
}

}  // namespace

TargetStep overwrite_policy(const LayoutColors& colors, int source, const char* target) {
  if (overwrite_choice() == 'O' || !target_exists(target)) return TargetStep::write;
  if (overwrite_choice() == 'A') return TargetStep::skip;
  if (overwrite_choice() != 'R') {
    const int key = message_dialog(msg_target_exists, colors.popup_frame_color, colors.popup_text_color,
                                   respond_target_exists);
    overwrite_choice() = static_cast<char>(key);
    if (key == 'S' || key == 'A') return TargetStep::skip;
    if (key == '1' || key == 'O') return TargetStep::write;
  }
  return replace_if_older(source, target);
}

}  // namespace corvina
