#pragma once
// The far work block of one browser run. Allocating it fills the program-wide
// `listing_buffer` and `entry_capacity`; it is released exactly once, by release()
// or, on any other way out (an exception included), by the destructor.
#include <cstddef>
#include <cstdint>

namespace corvina {

class work_block {
 public:
  // Asks for the largest block of the allocation steps that the far heap grants.
  work_block();
  ~work_block() { release(); }
  work_block(const work_block&) = delete;
  work_block& operator=(const work_block&) = delete;

  bool allocated() const { return block_ != nullptr; }
  std::size_t size() const { return size_; }
  void release();

 private:
  std::uint8_t* block_ = nullptr;
  std::size_t size_ = 0;
};

// Rows of 56 bytes that fit a block of `bytes` above the fixed regions.
std::uint16_t rows_for_block(std::size_t bytes);

}  // namespace corvina
