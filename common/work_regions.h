#pragma once
// The fixed regions of the work block (`listing_buffer`) and the checked view of
// them. Every use of a region takes it with a RegionLease for as long as it works
// in it; while a lease lives, no region that shares a byte with it can be taken:
// the second taking is a fault of the program and throws WorkRegionClash at once,
// so two uses can never write over each other unseen.
//
//   0     4000  the screen capture of the layout scan
//   0     1000  the save area of the browser's own popup boxes
//   1000  1600  the save area of the message, error and help boxes
//   2600  8400  the help text
//   4000  5865  the viewer's text: 23 lines of 255 characters
//   9600   320  screen rows 1 and 2 while a drive is selected or a target probed
//   11000       the rows of the listing, 56 bytes each, to the end of the block
//
// A box opened over a browser box, or the help box over either, takes a region of
// its own; the regions that share bytes belong to uses that never run at once.
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>

namespace corvina {

struct WorkRegion {
  std::size_t offset;
  std::size_t size;
  constexpr std::size_t end() const { return offset + size; }
  constexpr bool overlaps(const WorkRegion& other) const {
    return offset < other.end() && other.offset < end();
  }
  constexpr bool operator==(const WorkRegion&) const = default;
};

inline constexpr WorkRegion region_screen_save{0, 4000};
inline constexpr WorkRegion region_box_save{0, 1000};
inline constexpr WorkRegion region_dialog_save{1000, 1600};
inline constexpr WorkRegion region_help_text{2600, 8400};
inline constexpr WorkRegion region_viewer_text{4000, 23 * 255};
inline constexpr WorkRegion region_probe_save{9600, 320};

// The rows start here; the regions above all lie below them.
inline constexpr std::size_t rows_offset = 11000;

// Every block the browser holds has room for its regions and at least one row, so a
// fixed region fits in any block.
constexpr bool below_the_rows(const WorkRegion& r) { return r.end() <= rows_offset; }
static_assert(below_the_rows(region_screen_save) && below_the_rows(region_box_save) &&
              below_the_rows(region_dialog_save) && below_the_rows(region_help_text) &&
              below_the_rows(region_viewer_text) && below_the_rows(region_probe_save));
static_assert(!region_box_save.overlaps(region_dialog_save),
              "a message box opened over a browser box must not overwrite the browser box's save");
static_assert(!region_dialog_save.overlaps(region_help_text) && !region_box_save.overlaps(region_help_text),
              "the help box's save, and a box beneath the help, must leave the help text alone");

// A region taken twice at once.
class WorkRegionClash : public std::logic_error {
 public:
  WorkRegionClash(const WorkRegion& taken, const WorkRegion& held);
};

// The right to one region for as long as this lives. The region is taken whether or
// not a block is held; bytes() is empty while none is (or the block is too small).
class RegionLease {
 public:
  // Throws WorkRegionClash when a region that overlaps `region` is held.
  explicit RegionLease(const WorkRegion& region);
  ~RegionLease();
  RegionLease(const RegionLease&) = delete;
  RegionLease& operator=(const RegionLease&) = delete;

  std::span<std::uint8_t> bytes() const;
  // The first `size` bytes of the region, for a use that needs less than all of it;
  // empty like bytes(). Asking for more than the region holds is a fault of the
  // program and throws std::length_error.
  std::span<std::uint8_t> first_bytes(std::size_t size) const;
  // The region's offset in the block.
  int save_offset() const { return static_cast<int>(region_.offset); }

 private:
  WorkRegion region_;
};

// The bytes [offset, offset + size) of the block held, or an empty span when no
// block is held or the bytes do not lie within it: the bounds every lease keeps.
// A fixed region is reached only through its lease.
std::span<std::uint8_t> work_bytes(std::size_t offset, std::size_t size);

// The bytes from the first row to the end of the block held (none without a block).
std::span<std::uint8_t> work_rows_area();

}  // namespace corvina
