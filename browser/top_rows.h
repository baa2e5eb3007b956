#pragma once
// Screen rows 1 and 2, where DOS may prompt for a diskette while a drive is selected
// or a copy target is probed, kept in the work block for as long as this lives.
#include <cstdint>

#include "platform/machine.h"
#include "common/work_regions.h"

namespace corvina {

class top_rows_saved {
 public:
  top_rows_saved() {
    if (area_ != nullptr) platform::machine().console.save_rect(1, 1, 80, 2, area_);
  }
  ~top_rows_saved() {
    if (area_ != nullptr) platform::machine().console.restore_rect(1, 1, 80, 2, area_);
  }
  top_rows_saved(const top_rows_saved&) = delete;
  top_rows_saved& operator=(const top_rows_saved&) = delete;

 private:
  static_assert(region_probe_save.size == 80 * 2 * 2);
  std::uint8_t* area_ = work_bytes(region_probe_save).data();
};

}  // namespace corvina
