#include "fileops/copy_progress.h"

#include <algorithm>

#include "listing/entry_line.h"
#include "platform/machine.h"
#include "ui/primitives.h"

namespace corvina {

namespace {

std::uint64_t now_ms() { return platform::machine().host.clock.milliseconds(); }

}  // namespace

CopyProgress::CopyProgress(const LayoutColors& colors, const LayoutPos& pos, std::uint64_t total_bytes)
    : colors_(colors), pos_(pos), total_(total_bytes), started_ms_(now_ms()) {}

void CopyProgress::show(std::uint64_t bytes_done) {
  if (total_ == 0) return;
  const std::uint64_t now = now_ms();
  interval_ = now - read_ms_;
  read_ms_ = now;
  if (now - started_ms_ < quiet_ms) return;
  if (shown_ >= 0 && now - drawn_ms_ < interval_ms) return;
  const int percent = static_cast<int>(std::min(100.0, 100.0 * static_cast<double>(bytes_done) / static_cast<double>(total_)));
  if (percent == shown_) return;
  shown_ = percent;
  drawn_ms_ = now;
  set_text_attr(colors_.path_color);
  place_cursor(pos_.list_left + visible_width - width, pos_.path_row);
  write_format("%3d%%", percent);
  place_cursor(0, 0);
  // A key-waiting test is where the terminal shows what changed while the program
  // is busy; a key typed meanwhile stays waiting for the test between files.
  platform::machine().keyboard.key_waiting();
}

}  // namespace corvina
