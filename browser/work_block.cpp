/*
 * Obtains the browser's work block by trying ever smaller sizes until one is granted, and
 * publishes it in the program state, where the region and row views find it. Releasing clears both
 * records of the block, so a second release does nothing.
 */
#include "browser/work_block.h"

#include "listing/row_facts.h"
#include "platform/machine.h"
#include "common/program_values.h"

namespace corvina {

static_assert(block_bytes_for_rows(964) == 64984 && block_bytes_for_rows(264) == 25784);
static_assert(next_listing_rows(largest_listing_rows) == 32664 && next_listing_rows(964) == 864 &&
              next_listing_rows(smallest_listing_rows) == 0);

std::uint16_t rows_for_block(std::size_t bytes) {
  // A block of 25784 bytes leaves 14784 above the regions, which is 264 rows. The size must be at
  // least rows_offset, or the unsigned subtraction wraps.
  return static_cast<std::uint16_t>((bytes - rows_offset) / sizeof(EntryLine));
}

WorkBlock::WorkBlock() {
  auto& runtime = platform::machine().runtime;
  // If every size is refused, block_ stays null and the program state is left untouched.
  for (std::uint16_t rows = largest_listing_rows; rows != 0; rows = next_listing_rows(rows)) {
    const std::size_t request = block_bytes_for_rows(rows);
    if (void* block = runtime.far_alloc(request)) {
      block_ = static_cast<std::uint8_t*>(block);
      size_ = request;
      ProgramState& kept = program();
      kept.listing_buffer = block_;
      kept.listing_buffer_size = size_;
      kept.entry_capacity = rows_for_block(size_);
      return;
    }
  }
}

void WorkBlock::release() {
  if (block_ == nullptr) return;
  release_listing_facts();
  // The fatal exit may have released the block already; then it is not ours to free.
  ProgramState& kept = program();
  if (kept.listing_buffer == block_) {
    platform::machine().runtime.far_free(block_);
    kept.listing_buffer = nullptr;
    kept.listing_buffer_size = 0;
  }
  block_ = nullptr;
  size_ = 0;
}

}  // namespace corvina
