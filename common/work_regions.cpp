#include "common/work_regions.h"

#include "common/program_values.h"

namespace corvina {

std::span<std::uint8_t> work_bytes(std::size_t offset, std::size_t size) {
  if (listing_buffer == nullptr || offset > listing_buffer_size ||
      size > listing_buffer_size - offset) {
    return {};
  }
  return {listing_buffer + offset, size};
}

std::span<std::uint8_t> work_rows_area() {
  if (listing_buffer_size < rows_offset) return {};
  return work_bytes(rows_offset, listing_buffer_size - rows_offset);
}

}  // namespace corvina
