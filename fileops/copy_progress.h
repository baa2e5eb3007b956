#pragma once
// How far the copy of one file is, once it has run for a second: a percentage in
// the free columns at the right end of the path line (after "Copying: NAME  Esc to
// abort"), redrawn at most ten times a second and only when it changes. Nothing else
// on the screen changes. The time is the runtime's clock.
#include <cstdint>

#include "ui/layout.h"

namespace corvina {

class CopyProgress {
 public:
  CopyProgress(const LayoutColors& colors, const LayoutPos& pos, std::uint64_t total_bytes);
  void show(std::uint64_t bytes_done);
  // Whether the percentage is on the screen: the copy has run for a second.
  bool showing() const { return shown_ >= 0; }
  // The clock between the last two calls of show(): how long the copy took for the
  // bytes in between.
  std::uint64_t last_interval_ms() const { return interval_; }

  static constexpr std::uint64_t quiet_ms = 1000;   // a copy shorter than this shows nothing
  static constexpr std::uint64_t interval_ms = 100;  // at most ten updates a second
  static constexpr int width = 4;                    // " 42%", "100%"

 private:
  const LayoutColors& colors_;
  const LayoutPos& pos_;
  std::uint64_t total_;
  std::uint64_t started_ms_;
  std::uint64_t drawn_ms_ = 0;
  std::uint64_t read_ms_ = started_ms_;
  std::uint64_t interval_ = 0;
  int shown_ = -1;  // the percentage on the screen; -1: none yet
};

}  // namespace corvina
