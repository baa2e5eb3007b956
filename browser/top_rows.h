#pragma once
// Screen rows 1 and 2, where DOS may prompt for a diskette while a drive is selected
// or a copy target is probed, kept in the work block for as long as this lives.
#include <cstdint>

#include "platform/machine.h"
#include "common/work_regions.h"

namespace corvina {

class TopRowsSaved {
 public:
  TopRowsSaved() : lease_(region_probe_save), area_(lease_.bytes().data()) {
    if (area_ != nullptr) platform::machine().console.save_rect(1, 1, 80, 2, area_);
  }
  ~TopRowsSaved() {
    if (area_ != nullptr) platform::machine().console.restore_rect(1, 1, 80, 2, area_);
  }
  TopRowsSaved(const TopRowsSaved&) = delete;
  TopRowsSaved& operator=(const TopRowsSaved&) = delete;

 private:
  static_assert(region_probe_save.size == 80 * 2 * 2);
  RegionLease lease_;
  std::uint8_t* area_;
};

}  // namespace corvina
