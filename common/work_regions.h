#pragma once
// The fixed regions of the work block (`listing_buffer`) and the checked view of
// them. Every use of the block goes through this view: a region is named once here,
// with its offset and size, and the view gives its bytes only when they lie within
// the block that is held.
//
// The regions below the rows may overlap: their users never work at the same time.
// A screen kept while a dialog may open (the whole screen of a view run) is not kept
// here, since the dialog's save would land in it.
//
//   0     4000  the screen capture of the layout scan
//   0     1000  the save area of the browser's own popup boxes
//   0     8192  the copy engine's transfer buffer
//   1000  1600  the save area of the message, error and help boxes
//   2600  8400  the help text
//   4000  5865  the viewer's text: 23 lines of 255 characters
//   9600   320  screen rows 1 and 2 while a drive is selected or a target probed
//   11000       the rows of the listing, 56 bytes each, to the end of the block
#include <cstddef>
#include <cstdint>
#include <span>

namespace corvina {

struct WorkRegion {
  std::size_t offset;
  std::size_t size;
  constexpr std::size_t end() const { return offset + size; }
};

inline constexpr WorkRegion region_screen_save{0, 4000};
inline constexpr WorkRegion region_box_save{0, 1000};
inline constexpr WorkRegion region_transfer{0, 8192};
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
              below_the_rows(region_transfer) && below_the_rows(region_dialog_save) &&
              below_the_rows(region_help_text) && below_the_rows(region_viewer_text) &&
              below_the_rows(region_probe_save));
static_assert(region_box_save.end() <= region_dialog_save.offset,
              "a message box opened over a browser box must not overwrite the browser box's save");
static_assert(region_dialog_save.end() <= region_help_text.offset,
              "the help box's save must leave the help text alone");

// The bytes [offset, offset + size) of the block held, or an empty span when no
// block is held or the bytes do not lie within it.
std::span<std::uint8_t> work_bytes(std::size_t offset, std::size_t size);
inline std::span<std::uint8_t> work_bytes(const WorkRegion& r) { return work_bytes(r.offset, r.size); }

// The bytes from the first row to the end of the block held (none without a block).
std::span<std::uint8_t> work_rows_area();

}  // namespace corvina
