/*
 * Keeps a list of the regions in use in the program state and turns offsets into bounds-checked
 * spans of the current block. A lease enters its region when built and removes it when destroyed;
 * spans are computed at each call, so they follow the block held at that moment.
 */
#include "common/work_regions.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "common/program_values.h"

namespace corvina {

namespace {

std::string describe(const WorkRegion& r) {
  return std::to_string(r.offset) + "+" + std::to_string(r.size);
}

}  // namespace

WorkRegionClash::WorkRegionClash(const WorkRegion& taken, const WorkRegion& held)
    : std::logic_error("work region " + describe(taken) + " taken while " + describe(held) + " is in use") {}

RegionLease::RegionLease(const WorkRegion& region) : region_(region) {
  std::vector<WorkRegion>& held = program().regions_in_use;
  for (const WorkRegion& other : held) {
    if (other.overlaps(region)) throw WorkRegionClash(region, other);
  }
  // Reached only when no held region overlaps, so a refused lease leaves the list as it was.
  held.push_back(region);
}

RegionLease::~RegionLease() {
  std::vector<WorkRegion>& held = program().regions_in_use;
  // A reset of the program state while the lease lives has forgotten it already.
  if (const auto at = std::ranges::find(held, region_); at != held.end()) held.erase(at);
}

std::span<std::uint8_t> RegionLease::bytes() const { return work_bytes(region_.offset, region_.size); }

std::span<std::uint8_t> RegionLease::first_bytes(std::size_t size) const {
  // The limit is the region, not the block, so a caller cannot run into the neighbouring region.
  if (size > region_.size) {
    throw std::length_error(std::to_string(size) + " bytes asked of work region " + describe(region_));
  }
  return work_bytes(region_.offset, size);
}

std::span<std::uint8_t> work_bytes(std::size_t offset, std::size_t size) {
  const ProgramState& state = program();
  // The offset is tested first so that the subtraction cannot wrap, and subtracting avoids the
  // overflow that offset + size could have.
  if (state.listing_buffer == nullptr || offset > state.listing_buffer_size ||
      size > state.listing_buffer_size - offset) {
    return {};
  }
  return {state.listing_buffer + offset, size};
}

std::span<std::uint8_t> work_rows_area() {
  const ProgramState& state = program();
  // A block shorter than the fixed regions gives no rows instead of a wrapped length.
  if (state.listing_buffer == nullptr || state.listing_buffer_size < rows_offset) return {};
  return {state.listing_buffer + rows_offset, state.listing_buffer_size - rows_offset};
}

}  // namespace corvina
