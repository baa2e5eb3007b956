// The checked view of the work block.
#include "common/work_regions.h"

#include <gtest/gtest.h>

#include "listing/entry_line.h"
#include "tests/support/program_fixture.h"

namespace corvina::test {
namespace {

struct WorkRegions : ProgramFixture {};

TEST_F(WorkRegions, NothingWithoutABlock) {
  EXPECT_TRUE(work_bytes(region_dialog_save).empty());
  EXPECT_TRUE(work_rows_area().empty());
}

TEST_F(WorkRegions, ARangeIsGivenOnlyWhenItLiesWithinTheBlock) {
  constexpr std::size_t smallest = 25784;
  std::uint8_t* block = allocate_listing_buffer(smallest);
  struct Case {
    std::size_t offset;
    std::size_t size;
    bool given;
  };
  const Case cases[] = {
      {region_transfer.offset, region_transfer.size, true},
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
  EXPECT_EQ(reinterpret_cast<std::uint8_t*>(&listing_row(263)), block + 11000 + 56 * 263);
}

}  // namespace
}  // namespace corvina::test
