// The checked view of the work block.
#include "common/work_regions.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "listing/entry_line.h"
#include "tests/support/program_fixture.h"

namespace corvina::test {
namespace {

// Checks how byte ranges of one shared work block are handed out, both as raw spans by offset and
// size and as scoped leases on named regions. A test allocates the block first, then compares the
// spans it gets with the pointer the allocation returned. Leases are exclusive: while one lives,
// taking a region that overlaps it throws, and its end of scope frees the region. Without a block,
// a lease can still be taken but its span is empty.
struct WorkRegions : ProgramFixture {};

TEST_F(WorkRegions, NothingWithoutABlock) {
  EXPECT_TRUE(RegionLease(region_dialog_save).bytes().empty());
  EXPECT_TRUE(work_rows_area().empty());
}

TEST_F(WorkRegions, ARangeIsGivenOnlyWhenItLiesWithinTheBlock) {
  // Just large enough for the rows: 11000 + 264 * 56 = 25784, so the last row ends exactly at the
  // end of the block.
  constexpr std::size_t smallest = 25784;
  std::uint8_t* block = allocate_listing_buffer(smallest);
  struct Case {
    std::size_t offset;
    std::size_t size;
    // True when the whole range comes back; a range that does not fit gives an empty span, not a
    // shortened one.
    bool given;
  };
  const Case cases[] = {
      {0, 8192, true},
      {region_probe_save.offset, region_probe_save.size, true},
      {smallest - 10, 10, true},
      {smallest - 10, 11, false},
      {smallest, 1, false},
      {10, SIZE_MAX, false},  // the end would wrap around
  };
  for (const Case& c : cases) {
    const std::span<std::uint8_t> bytes = work_bytes(c.offset, c.size);
    EXPECT_EQ(!bytes.empty(), c.given) << c.offset << " + " << c.size;
    if (c.given) {
      EXPECT_EQ(bytes.data(), block + c.offset);
      EXPECT_EQ(bytes.size(), c.size);
    }
  }
  const std::span<std::uint8_t> rows = work_rows_area();
  EXPECT_EQ(rows.data(), block + 11000);
  EXPECT_EQ(rows.size() / sizeof(EntryLine), 264u);
  // Rows count from 0, so 263 is the last: it starts at 11000 + 14728 = 25728 and its 56 bytes end
  // at 25784.
  EXPECT_EQ(reinterpret_cast<std::uint8_t*>(&listing_row(263)), block + 11000 + 56 * 263);
}

TEST_F(WorkRegions, ALeaseGivesItsRegionOfTheBlock) {
  std::uint8_t* block = allocate_listing_buffer(25784);
  const RegionLease lease(region_help_text);
  EXPECT_EQ(lease.bytes().data(), block + 2600);
  // The region ends at 2600 + 8400 = 11000, where the rows begin, so help text and rows do not
  // overlap.
  EXPECT_EQ(lease.bytes().size(), 8400u);
  EXPECT_EQ(lease.save_offset(), 2600);

  // A use that needs less takes the region's first bytes, and never more than it holds.
  EXPECT_EQ(lease.first_bytes(480).data(), block + 2600);
  EXPECT_EQ(lease.first_bytes(480).size(), 480u);
  EXPECT_EQ(lease.first_bytes(8400).size(), 8400u);
  EXPECT_THROW((void)lease.first_bytes(8401), std::length_error);
}

TEST_F(WorkRegions, ARegionThatSharesAByteWithOneInUseCannotBeTaken) {
  struct Case {
    const char* what;
    WorkRegion held;
    WorkRegion taken;
    bool clash;
  };
  const Case cases[] = {
      {"a message box over a browser box", region_box_save, region_dialog_save, false},
      {"the help over a browser box", region_box_save, region_help_text, false},
      {"the help box over its own text", region_help_text, region_dialog_save, false},
      {"the rows 1 and 2 with a dialog", region_probe_save, region_dialog_save, false},
      {"a second browser box", region_box_save, region_box_save, true},
      {"a dialog over a dialog", region_dialog_save, region_dialog_save, true},
      {"a browser box during the layout scan", region_screen_save, region_box_save, true},
      {"a dialog over a whole screen kept in the block", region_screen_save, region_dialog_save, true},
      {"the help over the viewer", region_viewer_text, region_help_text, true},
      {"rows 1 and 2 under the viewer's last bytes", region_viewer_text, region_probe_save, true},
      {"rows 1 and 2 inside the help text", region_help_text, region_probe_save, true},
  };
  allocate_listing_buffer();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      // Lives only to the end of this inner block, so the check after it runs with the region
      // released.
      const RegionLease held(c.held);
      if (c.clash) {
        EXPECT_THROW(RegionLease{c.taken}, WorkRegionClash);
      } else {
        // The temporary lease ends with this statement, before the held one does.
        EXPECT_NO_THROW(RegionLease{c.taken});
      }
    }
    // Once the first use is over, the region is free again.
    EXPECT_NO_THROW(RegionLease{c.taken});
  }
}

TEST_F(WorkRegions, AClashLeavesTheLeaseInUseAsItWas) {
  // No block is allocated here, so clashes are found from the regions alone.
  const RegionLease help(region_help_text);
  EXPECT_THROW(RegionLease{region_viewer_text}, WorkRegionClash);
  // A constructor that throws runs no destructor, so the refused attempt must leave the record of
  // leases unchanged by itself.
  EXPECT_THROW(RegionLease{region_viewer_text}, WorkRegionClash) << "the first lease is still held";
  EXPECT_NO_THROW(RegionLease{region_dialog_save});
}

}  // namespace
}  // namespace corvina::test
