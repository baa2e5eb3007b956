#pragma once
// The far work block of one browser run. Allocating it fills the program state's
// `listing_buffer` and `entry_capacity`; it is released exactly once, by release()
// or, on any other way out (an exception included), by the destructor.
//
// The block holds the fixed regions (common/work_regions.h) and then the rows. The
// browser asks first for the largest listing that 16-bit row indices allow, then,
// while the far heap refuses, for 100 rows fewer at least, on the ladder of 264 +
// 100 k rows: 32,767, 32,664, 32,564, ... 964, 864, ... 264 rows. A far heap that
// gives 64,984 bytes thus holds 964 rows and one of 25,784 bytes 264. The block is
// not cleared: the host gives the pages that are never written no memory.
#include <cstddef>
#include <cstdint>

#include "listing/entry_line.h"
#include "common/work_regions.h"

namespace corvina {

inline constexpr std::uint16_t largest_listing_rows = 32767;
inline constexpr std::uint16_t smallest_listing_rows = 264;
inline constexpr std::uint16_t listing_rows_step = 100;

constexpr std::size_t block_bytes_for_rows(std::size_t rows) {
  return rows_offset + sizeof(EntryLine) * rows;
}

// The rows of the next request after a request for `rows` failed; 0 when none is
// left to try.
constexpr std::uint16_t next_listing_rows(std::uint16_t rows) {
  if (rows < smallest_listing_rows + listing_rows_step) return 0;
  const int fewer = rows - listing_rows_step - smallest_listing_rows;
  return static_cast<std::uint16_t>(smallest_listing_rows + fewer / listing_rows_step * listing_rows_step);
}

// Rows of 56 bytes that fit a block of `bytes` above the fixed regions.
std::uint16_t rows_for_block(std::size_t bytes);

class WorkBlock {
 public:
  // Asks for the largest block of the allocation steps that the far heap grants.
  WorkBlock();
  ~WorkBlock() { release(); }
  WorkBlock(const WorkBlock&) = delete;
  WorkBlock& operator=(const WorkBlock&) = delete;

  bool allocated() const { return block_ != nullptr; }
  std::size_t size() const { return size_; }
  void release();

 private:
  std::uint8_t* block_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace corvina
