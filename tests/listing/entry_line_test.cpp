// Row text, padded names, the date key and the size column.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "listing/entry_line.h"
#include "listing/row_builders.h"
#include "listing/size_column.h"
#include "tests/listing/listing_fixture.h"

namespace corvina::test {
namespace {

// Checks the fixed-width text of the listing: names padded to twelve columns and turned back, the
// rows of each kind, and the eight-place size column with the exact size behind it. pad_name and
// unpad_name rewrite their text in place, so small helpers hand them a zeroed, writable buffer and
// return the result as a string. Rows come from the row builders and are compared by column
// position, since a shift of one place would put every later column wrong.
std::string padded(const char* name) {
  char buffer[16] = {};
  std::snprintf(buffer, sizeof buffer, "%s", name);
  pad_name(buffer);
  return buffer;
}

std::string unpadded(const char* text) {
  // Large enough for a piece of a whole row and not just a name, as one of the cases needs.
  char buffer[64] = {};
  std::snprintf(buffer, sizeof buffer, "%s", text);
  unpad_name(buffer);
  return buffer;
}

TEST(PadName, GivesTwelveColumnsOfBaseBlankExtension) {
  // README fills six of the eight base places, so two blanks pad it, one blank separates, and TXT
  // ends the twelve columns.
  EXPECT_EQ(padded("README.TXT"), "README   TXT");
  EXPECT_EQ(padded("COMMAND.COM"), "COMMAND  COM");
  EXPECT_EQ(padded("DOS"), "DOS         ");
  EXPECT_EQ(padded("*.*"), "*        *  ");
  EXPECT_EQ(padded("MAKEFILE"), "MAKEFILE    ");
  EXPECT_EQ(padded("A.B"), "A        B  ");
  // Parts too long for a DOS name never widen the form.
  EXPECT_EQ(padded("TOOLONGNAME.TEXT"), "TOOLONGN TEX");
}

TEST(UnpadName, GivesTheDosFormBack) {
  EXPECT_EQ(unpadded("README   TXT"), "README.TXT");
  EXPECT_EQ(unpadded("COMMAND  COM"), "COMMAND.COM");
  // The dot is written even without an extension, so padding and unpadding DOS gives "DOS." and
  // not the text it started from.
  EXPECT_EQ(unpadded("DOS         "), "DOS.");
  EXPECT_EQ(unpadded("MAKEFILE    "), "MAKEFILE.");
  EXPECT_EQ(unpadded("NEW     .TXT"), "NEW.TXT");  // the editing form, "." in place 8
  EXPECT_EQ(unpadded("NEW     .   "), "NEW.");
  // A copy of a row from its name column: the extension ends at the blank after it.
  EXPECT_EQ(unpadded("REPORT   TXT     1234  3/07/91"), "REPORT.TXT");
  EXPECT_EQ(unpadded("DOS"), "DOS.");  // shorter than the padded form: nothing read past it
}

EntryLine file_row(const char* name, std::uint64_t size, std::uint16_t date, std::uint16_t time,
                    std::uint8_t attrib = 0x20) {
  EntryLine row;
  make_entry_row(row, name, false, size, date, time, attrib);
  return row;
}

std::string text_of(const EntryLine& row, int from, int count) {
  // A piece of a row has no terminator of its own, so the length is passed along; `from` plus
  // `count` must stay within the row.
  return std::string(row.data() + from, static_cast<std::size_t>(count));
}

TEST(EntryRows, FileRowHasEveryColumnInPlace) {
  const EntryLine row = file_row("REPORT.TXT", 1234, dos_date(1991, 3, 7), dos_time(14, 5));
  // Forty-six visible columns and the terminator after them. Comparing 47 characters by length
  // includes that zero, which a plain C string comparison would not show.
  EXPECT_EQ(std::string(row.data(), 47), std::string("  REPORT   TXT     1234  3/07/91  2:05pm ...A ") + '\0');
  EXPECT_EQ(text_of(row, 24, 17), " 3/07/91  2:05pm ");
}

TEST(EntryRows, TimesYearsSizesAndAttributes) {
  struct Case {
    std::uint16_t time;
    const char* shown;  // columns 33 to 39
  };
  // Hour 0 shows as 12am and hour 12 as 12pm; later hours lose 12, so 13:05 becomes 1:05pm. A
  // one-digit hour gets a leading blank, which keeps the column seven places wide.
  for (const Case& c : {Case{dos_time(0, 15), "12:15am"}, Case{dos_time(12, 0), "12:00pm"},
                        Case{dos_time(13, 5), " 1:05pm"}, Case{dos_time(11, 59), "11:59am"},
                        Case{dos_time(23, 0), "11:00pm"}}) {
    const EntryLine row = file_row("A.B", 1, dos_date(1991, 3, 7), c.time);
    EXPECT_EQ(text_of(row, 33, 7), c.shown);
  }
  EXPECT_EQ(text_of(file_row("A.B", 1, dos_date(2003, 12, 25), 0), 24, 8), "12/25/03");
  EXPECT_EQ(text_of(file_row("A.B", 0, dos_date(1991, 3, 7), 0), col_size, 8), "       0");
  // The largest size that fits the eight places as plain digits.
  EXPECT_EQ(text_of(file_row("A.B", 99'999'999, dos_date(1991, 3, 7), 0), col_size, 8), "99999999");
  // Hidden and read-only: H, R and two dots.
  EXPECT_EQ(text_of(file_row("A.B", 1, dos_date(1991, 3, 7), 0, 0x03), col_attrs, 5), "HR.. ");
  // 0x27 is 0x01 read-only, 0x02 hidden, 0x04 system and 0x20 archive. The letters stand in the
  // order H, R, S, A, which is not the order of the bits.
  EXPECT_EQ(text_of(file_row("A.B", 1, dos_date(1991, 3, 7), 0, 0x27), col_attrs, 5), "HRSA ");
}

TEST(EntryRows, NameWithoutExtension) {
  const EntryLine row = file_row("MAKEFILE", 10, dos_date(1991, 3, 7), 0);
  EXPECT_EQ(text_of(row, col_name, 12), "MAKEFILE    ");
  // Thirteen zeroed bytes: the twelve columns copied from the row bring no terminator, and
  // unpad_name needs one.
  char name[13] = {};
  std::memcpy(name, row.data() + col_name, 12);
  unpad_name(name);
  EXPECT_STREQ(name, "MAKEFILE.");
}

TEST(EntryRows, DirectoryParentAndDriveRows) {
  EntryLine dir;
  make_entry_row(dir, "DOCS", true, 0, dos_date(1991, 3, 7), dos_time(14, 5), 0x10);
  EXPECT_EQ(std::string(dir.data(), 47), std::string("  DOCS         <DIR>     3/07/91  2:05pm .... ") + '\0');
  // The kind is written from column 15 on, where a file's size begins.
  EXPECT_EQ(text_of(dir, 15, 9), "<DIR>    ");

  EntryLine parent;
  make_parent_row(parent);
  EXPECT_EQ(std::string(parent.data(), 47),
            std::string("  ..           <PARENT>") + std::string(23, ' ') + '\0');

  EntryLine drive;
  make_drive_row(drive, 'C');
  EXPECT_EQ(std::string(drive.data(), 47), std::string("  C     <DRIVE>") + std::string(31, ' ') + '\0');

  EXPECT_TRUE(row_is_dir(dir) && !row_is_file(dir));
  EXPECT_TRUE(row_is_parent(parent) && !row_is_file(parent) && !row_is_dir(parent));
  EXPECT_TRUE(row_is_drive(drive) && !row_is_file(drive));
  EXPECT_TRUE(row_is_file(file_row("X", 1, dos_date(2003, 1, 1), 0)));
}

// The size of a row is its file's exact size, whatever the column shows; the rows
// of the other kinds count nothing.
struct EntrySize : ListingFixture {};
TEST_F(EntrySize, IsTheExactSizeOfAFileAndNothingForTheOtherKinds) {
  add_parent();
  add_drive('A');
  add_dir("DOCS");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(entry_size(listing_row(i)), 0.0) << names()[static_cast<std::size_t>(i)];
  const std::uint64_t sizes[] = {0, 1'234'567, 99'999'999, 1'234'567'891, 5'000'000'007};
  for (const std::uint64_t size : sizes) {
    add_file("A.B", size);
    // Comparing doubles for equality is sound here, because a double holds whole numbers exactly
    // up to 2 to the 53rd, far above the largest size in the list.
    EXPECT_EQ(entry_size(listing_row(view.row_count - 1)), static_cast<double>(size));
  }
}

std::string size_text(std::uint64_t size) {
  // Exactly the eight places and no terminator, so the string is built with an explicit length.
  char out[8];
  format_size_column(size, out);
  return std::string(out, 8);
}

TEST(SizeColumn, LargeSizesKeepEightPlacesAndTextOrder) {
  EXPECT_EQ(size_text(99'999'999), "99999999");
  // From 100,000,000 on the column shows an M and whole millions, the rest cut off: 1,234,567,890
  // gives 1234. Seven digits of millions last up to 9,999,999; from ten million millions on, a T
  // and whole millions of millions take over.
  EXPECT_EQ(size_text(100'000'000), "M    100");
  EXPECT_EQ(size_text(1'234'567'890), "M   1234");
  EXPECT_EQ(size_text(9'999'999'999'999), "M9999999");
  EXPECT_EQ(size_text(10'000'000'000'000), "T     10");
  EXPECT_EQ(size_text(9'223'372'036'854'775'807), "T9223372");

  const std::vector<std::uint64_t> sizes = {0, 9, 10, 99'999'999, 100'000'000, 100'999'999,
                                            101'000'000, 999'999'999, 1'000'000'000,
                                            9'999'999'999'999, 10'000'000'000'000,
                                            99'000'000'000'000};
  for (std::size_t i = 1; i < sizes.size(); ++i) {
    // Text order matches size order because a blank sorts before the digits, the digits before M,
    // and M before T. Equal text is allowed, since 100,000,000 and 100,999,999 both show as "M
    // 100".
    EXPECT_LE(size_text(sizes[i - 1]), size_text(sizes[i])) << sizes[i - 1] << " " << sizes[i];
  }
}

}  // namespace
}  // namespace corvina::test
