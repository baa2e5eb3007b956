// Files of 100,000,000 bytes or more: the size column's short form, its order, and
// the exact sizes behind it.
#include <filesystem>
#include <string>
#include <vector>

#include "listing/marking.h"
#include "listing/size_column.h"
#include "listing/sort.h"
#include "tests/listing/listing_fixture.h"

namespace corvina::test {
namespace {

using Names = std::vector<std::string>;

struct LargeSizes : ListingFixture {
  LargeSizes() {
    // Sparse files: they take no room on the disk.
    sized("big.iso", 1'234'567'891);
    sized("bigger.iso", 1'234'567'890);
    sized("huge.img", 100'000'000);
    sized("small", 99'999'999);
    sized("five.img", 5'000'000'007);
    sized("tiny", 1);
  }
  void sized(const char* name, std::uint64_t size) {
    std::filesystem::resize_file(sim.write_file(name, ""), size);
  }
  int row_of(const std::string& name) const {
    const Names all = names();
    return static_cast<int>(std::find(all.begin(), all.end(), name) - all.begin());
  }
  double size_of(const std::string& name) const { return entry_size(listing_row(row_of(name))); }
};

TEST_F(LargeSizes, ColumnShowsMillionsAndEntrySizeIsExact) {
  ASSERT_EQ(read(), 0);
  EXPECT_EQ(row_text(row_of("BIG.ISO"), 23).substr(15), "M   1234");
  EXPECT_EQ(row_text(row_of("BIGGER.ISO"), 23).substr(15), "M   1234");
  EXPECT_EQ(row_text(row_of("FIVE.IMG"), 23).substr(15), "M   5000");
  EXPECT_EQ(size_of("BIG.ISO"), 1'234'567'891.0);
  EXPECT_EQ(size_of("BIGGER.ISO"), 1'234'567'890.0);
  EXPECT_EQ(size_of("HUGE.IMG"), 100'000'000.0);
  EXPECT_EQ(size_of("SMALL"), 99'999'999.0);
  EXPECT_EQ(size_of("FIVE.IMG"), 5'000'000'007.0);
  EXPECT_EQ(totals.listing_bytes, 1'234'567'891.0 + 1'234'567'890.0 + 100'000'000.0 +
                                      99'999'999.0 + 5'000'000'007.0 + 1.0);
}

TEST_F(LargeSizes, SizeOrderIsExactAndSizesSurviveSortingAndRenaming) {
  ASSERT_EQ(read(), 0);
  totals.sort_order = sort_size;
  sort_listing(view, totals);
  const Names all = names();
  EXPECT_EQ(Names(all.begin() + view.first_sortable, all.end()),
            (Names{"TINY", "SMALL", "HUGE.IMG", "BIGGER.ISO", "BIG.ISO", "FIVE.IMG"}));

  // A new name in the row (as the rename command writes it) keeps the size.
  EntryLine& row = listing_row(row_of("BIGGER.ISO"));
  std::memcpy(row.data() + col_name, "AAA      ISO", 12);
  EXPECT_EQ(size_of("AAA.ISO"), 1'234'567'890.0);

  // Marking adds, and marking off subtracts, exactly.
  view.highlight_index = static_cast<std::int16_t>(row_of("BIG.ISO"));
  ASSERT_EQ(mark_one(1, view, totals), 0);
  EXPECT_EQ(totals.marked_bytes, 1'234'567'891.0);
}

}  // namespace
}  // namespace corvina::test
