// The five sort orders on one listing; the parent and drive rows stay in place.
#include <string>
#include <vector>

#include "listing/sort.h"
#include "tests/listing/listing_fixture.h"

namespace corvina::test {
namespace {

using Names = std::vector<std::string>;

// gtest builds a new fixture for each test, so each starts from the same unsorted rows: three
// fixed ones at indexes 0 to 2, then eight entries from index 3.
struct SortOrders : ListingFixture {
  SortOrders() {
    add_parent();
    add_drive('A');
    add_drive('C');
    add_dir("DOCS", dos_date(1995, 1, 1), dos_time(10, 0));
    add_dir("ZED.DIR", dos_date(1980, 6, 1), dos_time(9, 0));
    add_file("README", 300, dos_date(1991, 3, 7), dos_time(23, 0));
    add_file("READMEXT", 5, dos_date(1991, 3, 8), dos_time(0, 5));
    add_file("FILE.A", 300, dos_date(2003, 1, 1), dos_time(12, 0));
    add_file("FILEA", 40, dos_date(2024, 5, 1), dos_time(12, 0));
    // These two agree in size, date and time and are read in reverse alphabetical order, so a
    // stable sort without the name as last key would leave them the wrong way round.
    add_file("NOTES.TXT", 1000, dos_date(2024, 5, 1), dos_time(8, 0));
    add_file("ALPHA.TXT", 1000, dos_date(2024, 5, 1), dos_time(8, 0));
  }

  // Sorts the shared view in place, so a second call in one test starts from the result of the
  // first. The first three names are checked here and cut off; with fewer than three rows, begin()
  // + 3 would run past the end.
  Names sorted_by(int order) {
    totals.sort_order = static_cast<std::int16_t>(order);
    sort_listing(view, totals);
    const Names all = names();
    EXPECT_EQ(Names(all.begin(), all.begin() + 3), (Names{"..", "A", "C"})) << "order " << order;
    return Names(all.begin() + 3, all.end());
  }
};

const Names read_order = {"DOCS", "ZED.DIR", "README", "READMEXT", "FILE.A", "FILEA", "NOTES.TXT", "ALPHA.TXT"};

TEST_F(SortOrders, NoneAndUnknownCodesKeepTheReadingOrder) {
  EXPECT_EQ(sorted_by(sort_none), read_order);
  EXPECT_EQ(sorted_by(9), read_order);
  EXPECT_EQ(sorted_by(-1), read_order);
}

TEST_F(SortOrders, AlphaPutsDirectoriesFirstThenTheNameColumnDecides) {
  EXPECT_EQ(sorted_by(sort_alpha),
            (Names{"DOCS", "ZED.DIR", "ALPHA.TXT", "FILE.A", "FILEA", "NOTES.TXT", "README", "READMEXT"}));
}

TEST_F(SortOrders, SizePutsDirectoriesFirstThenSmallestAndEqualSizesByName) {
  EXPECT_EQ(sorted_by(sort_size),
            (Names{"DOCS", "ZED.DIR", "READMEXT", "FILEA", "FILE.A", "README", "ALPHA.TXT", "NOTES.TXT"}));
}

// DIR falls between A and TXT, so ZED.DIR lands among the files, while DOCS counts as a name
// without an extension.
TEST_F(SortOrders, ExtensionPutsNamesWithoutOneFirstDirectoriesAmongThem) {
  EXPECT_EQ(sorted_by(sort_ext),
            (Names{"DOCS", "FILEA", "README", "READMEXT", "FILE.A", "ZED.DIR", "ALPHA.TXT", "NOTES.TXT"}));
}

TEST_F(SortOrders, TimeRunsFromMidnightWhateverTheDate) {
  // READMEXT at 00:05 comes before README at 23:00 of the day before.
  EXPECT_EQ(sorted_by(sort_time),
            (Names{"READMEXT", "ALPHA.TXT", "NOTES.TXT", "ZED.DIR", "DOCS", "FILE.A", "FILEA", "README"}));
}

// On the same day in 2024, ALPHA.TXT and NOTES.TXT at 08:00 come before FILEA at 12:00.
TEST_F(SortOrders, DateThenTimeThenNameAcrossTheCenturies) {
  EXPECT_EQ(sorted_by(sort_date),
            (Names{"ZED.DIR", "README", "READMEXT", "DOCS", "FILE.A", "ALPHA.TXT", "NOTES.TXT", "FILEA"}));
}

TEST_F(SortOrders, MarksTravelWithTheirRows) {
  // Three fixed rows and two directories come first, which puts README at index 5 before the sort.
  listing_row(5)[col_mark] = mark_set;  // README
  sorted_by(sort_alpha);
  for (int i = 0; i < view.row_count; ++i) {
    EXPECT_EQ(listing_row(i)[col_mark] == mark_set, names()[static_cast<std::size_t>(i)] == "README") << i;
  }
}

// The second row is greater in name, size, date and time but shares the extension TXT, so
// compare_by_ext must reach a tie-break to give a sign.
TEST(SortCompare, EachComparisonIsNegativeZeroOrPositive) {
  EntryLine a_text, b_text;
  make_entry_row(a_text, "A.TXT", false, 1, dos_date(1990, 1, 1), dos_time(1, 0), 0x20);
  make_entry_row(b_text, "B.TXT", false, 2, dos_date(1991, 1, 1), dos_time(2, 0), 0x20);
  const RowFacts a_facts = entry_facts(false, 1, dos_date(1990, 1, 1), dos_time(1, 0), 0x20);
  const RowFacts b_facts = entry_facts(false, 2, dos_date(1991, 1, 1), dos_time(2, 0), 0x20);
  const RowView a{a_text, a_facts}, b{b_text, b_facts};
  for (auto compare : {compare_by_date, compare_alpha, compare_by_time, compare_by_ext, compare_by_size}) {
    EXPECT_LT(compare(a, b), 0);
    EXPECT_GT(compare(b, a), 0);
    EXPECT_EQ(compare(a, a), 0);
  }
}

}  // namespace
}  // namespace corvina::test
