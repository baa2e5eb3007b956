#include "browser/work_block.h"

#include "listing/entry_line.h"
#include "platform/machine.h"
#include "shell/program_values.h"

namespace corvina {

namespace {
// Each smaller request leaves room for 100 rows fewer.
constexpr std::size_t allocation_step = 5600;
}  // namespace

std::uint16_t rows_for_block(std::size_t bytes) {
  return static_cast<std::uint16_t>((bytes - region_rows) / sizeof(entry_line));
}

work_block::work_block() {
  auto& runtime = platform::machine().runtime;
  for (std::size_t request = listing_buffer_max; request >= listing_buffer_min;
       request -= allocation_step) {
    if (void* block = runtime.far_alloc(request)) {
      block_ = static_cast<std::uint8_t*>(block);
      size_ = request;
      listing_buffer = block_;
      listing_buffer_size = size_;
      entry_capacity = rows_for_block(size_);
      return;
    }
  }
}

void work_block::release() {
  if (block_ == nullptr) return;
  // The fatal exit may have released the block already; then it is not ours to free.
  if (listing_buffer == block_) {
    platform::machine().runtime.far_free(block_);
    listing_buffer = nullptr;
    listing_buffer_size = 0;
  }
  block_ = nullptr;
  size_ = 0;
}

}  // namespace corvina
