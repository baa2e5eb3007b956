// The date and time editor (Ctrl+T): the date and time read from the two fields,
// the file's new date and time through a handle, the row and its hidden keys.
#include <sys/stat.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>

#include "fileops/date_time.h"
#include "listing/entry_line.h"
#include "tests/fileops/editor_fixture.h"
#include "tests/listing/listing_fixture.h"
#include "tests/support/local_time.h"

namespace corvina::test {
namespace {

TEST(ParseDate, ReadsTwoDigitYearsOfBothCenturiesAndRefusesDaysThatDoNotExist) {
  struct Case {
    const char* text;
    int year;  // 0: not a date
    int month;
    int day;
  };
  const Case cases[] = {
      {"02/29/92", 1992, 2, 29}, {"02/29/93", 0, 0, 0},     {"04/31/92", 0, 0, 0},
      {"12/31/99", 1999, 12, 31}, {"01/01/80", 1980, 1, 1}, {" 1/05/92", 1992, 1, 5},
      {"05/06/24", 2024, 5, 6},  {"02/29/24", 2024, 2, 29}, {"02/29/25", 0, 0, 0},
      {"01/01/00", 2000, 1, 1},  {"02/29/00", 2000, 2, 29}, {"12/31/79", 2079, 12, 31},
      {"01/01/79", 2079, 1, 1},  {"13/01/92", 0, 0, 0},     {" 0/10/92", 0, 0, 0},
      {"01/00/92", 0, 0, 0},     {"01/32/92", 0, 0, 0},     {"  /  /  ", 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    char text[9];
    std::memcpy(text, c.text, sizeof text);
    int month = -1;
    int day = -1;
    int years = -1;
    const int word = parse_date(text, month, day, years);
    EXPECT_STREQ(text, c.text) << "the text is left as it was";
    if (c.year == 0) {
      EXPECT_EQ(word, -1);
      continue;
    }
    EXPECT_EQ(word, dos_date(c.year, c.month, c.day));
    EXPECT_EQ(month, c.month);
    EXPECT_EQ(day, c.day);
    EXPECT_EQ(years, c.year - 1980);
  }
}

TEST(ParseTime, ReadsTwelveHourTimesAndRefusesTheRest) {
  struct Case {
    const char* text;
    int hour;  // of the day; -1: not a time
    int minute;
  };
  const Case cases[] = {
      {"12:30a", 0, 30},  {"12:30p", 12, 30}, {" 1:05p", 13, 5}, {" 9:05a", 9, 5}, {"11:59p", 23, 59},
      {"12:00A", 0, 0},   {"12:60a", -1, 0},  {" 1:05m", -1, 0}, {" 1:05 ", -1, 0}, {" 0:05a", -1, 0},
      {"13:05p", -1, 0},  {"  :05a", -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_time(c.text), c.hour < 0 ? -1 : dos_time(c.hour, c.minute));
  }
}

struct DateTimeTest : EditorFixture {
  // Types over both fields: Ctrl+End blanks each from its start.
  void new_date_time(std::string_view date, std::string_view time) {
    type({key::ctrl_end});
    text(date);
    type({key::enter, key::ctrl_end});
    text(time);
    type({key::enter});
  }
  // Ctrl+T on the first entry; `meanwhile` runs once the date field is open; then
  // the date and time typed over the fields.
  void date_time_on_first(std::string_view date, std::string_view time, const std::function<void()>& meanwhile = {}) {
    bar_on_entry(0);
    type({key::ctrl_t});
    if (meanwhile) sim.keys.push_action(meanwhile);
    new_date_time(date, time);
  }
  void make_file(const std::string& name, int year, int month, int day, int hour, int minute, int second) {
    sim.write_file(name, "x");
    const timespec when{local_time(year, month, day, hour, minute, second), 0};
    const timespec times[2] = {when, when};
    ASSERT_EQ(::utimensat(AT_FDCWD, host(name).c_str(), times, 0), 0);
  }
  std::time_t mtime(const std::string& name) const { return host_stat(name).st_mtime; }
  std::string date_time_on(int row) const { return sim.text(row, list_left + 24, 17); }
};

TEST_F(DateTimeTest, SetsADateOfThisCenturyOnTheFileTheRowAndItsKeys) {
  make_file("report.txt", 1991, 3, 7, 14, 5, 37);
  bar_on_entry(0);
  type({key::ctrl_t});
  browse_until_waiting();
  EXPECT_EQ(path_line(), "  * Edit Date/Time * \x11\xC4\xD9 Esc ^Esc ^End ^Home  ");
  EXPECT_EQ(sim.text(first_entry_line, list_left + 24, 8), " 3/07/91");
  EXPECT_EQ(sim.attr(first_entry_line, list_left + 24), bar_color);

  date_time_on_first("050624", "0105p");
  RowFacts facts{};
  sim.keys.push_action([&] { facts = listing_facts(drive_rows); });
  browse_until_waiting();
  EXPECT_EQ(mtime("report.txt"), local_time(2024, 5, 6, 13, 5, 0));
  EXPECT_EQ(date_time_on(first_entry_line), " 5/06/24  1:05pm ");
  EXPECT_EQ(facts.date, dos_date(2024, 5, 6));
  EXPECT_EQ(facts.time, dos_time(13, 5));
  EXPECT_FALSE(marked("REPORT   TXT"));
  EXPECT_EQ(path_line(), " C:\\*.*" + std::string(39, ' '));
}

TEST_F(DateTimeTest, AnUnchangedConfirmStillSetsTheSecondsToZero) {
  make_file("report.txt", 2024, 5, 6, 13, 5, 37);
  bar_on_entry(0);
  type({key::ctrl_t, key::enter, key::enter});
  browse_until_waiting();
  EXPECT_EQ(mtime("report.txt"), local_time(2024, 5, 6, 13, 5, 0));
  EXPECT_FALSE(marked("REPORT   TXT"));
}

// A year confirmed as the row shows it is the file's own year, also where two
// digits or a DOS date cannot say which: 2095 shows as 95, 2150 and 1970 as the
// last and the first date DOS can hold. A year typed anew reads as two digits do.
TEST_F(DateTimeTest, AYearConfirmedAsShownKeepsTheFilesOwnYear) {
  struct Case {
    int year, month, day;
    const char* shown;      // the date and time columns before
    const char* date;       // typed over the date field; empty: confirmed as shown
    const char* time;
    std::time_t expected;
    const char* row;        // the columns after
  };
  const Case cases[] = {
      {2095, 6, 1, " 6/01/95 10:00am ", "", "", local_time(2095, 6, 1, 10, 0), " 6/01/95 10:00am "},
      {2150, 12, 31, "12/31/07 11:59pm ", "", "1000a", local_time(2150, 12, 31, 10, 0), "12/31/07 11:59pm "},
      {2150, 3, 4, "12/31/07 11:59pm ", "070407", "", local_time(2150, 7, 4, 23, 59), "12/31/07 11:59pm "},
      {1970, 6, 15, " 1/01/80 12:00am ", "", "", local_time(1970, 1, 1, 0, 0), " 1/01/80 12:00am "},
      {2095, 6, 1, " 6/01/95 10:00am ", "060196", "", local_time(1996, 6, 1, 10, 0), " 6/01/96 10:00am "},
      {2150, 12, 31, "12/31/07 11:59pm ", "123106", "", local_time(2006, 12, 31, 23, 59), "12/31/06 11:59pm "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.year) + " " + c.date + " " + c.time);
    make_file("far.txt", c.year, c.month, c.day, 10, 0, 0);
    if (c.year != 2095) {
      // The row shows what DOS can hold; the time columns follow it.
      const timespec when{local_time(c.year, c.month, c.day, c.year > 2107 ? 23 : 0, c.year > 2107 ? 59 : 0), 0};
      const timespec times[2] = {when, when};
      ASSERT_EQ(::utimensat(AT_FDCWD, host("far.txt").c_str(), times, 0), 0);
    }
    bar_on_entry(0);
    type({key::ctrl_t});
    std::string before;
    sim.keys.push_action([&] { before = date_time_on(first_entry_line); });
    if (*c.date != '\0') {
      type({key::ctrl_end});
      text(c.date);
    }
    type({key::enter});
    if (*c.time != '\0') {
      type({key::ctrl_end});
      text(c.time);
    }
    type({key::enter});
    browse_until_waiting();
    EXPECT_EQ(before, c.shown);
    EXPECT_EQ(mtime("far.txt"), c.expected);
    EXPECT_EQ(date_time_on(first_entry_line), c.row);
  }
}

// The file's own year decides February's length when the year is confirmed: 2096
// has a 29th, 2100 (shown as 00, which typed anew would be 2000) has none.
TEST_F(DateTimeTest, February29ConfirmedInTheFilesOwnYearMustExistThere) {
  make_file("leap.txt", 2096, 2, 28, 10, 0, 0);
  date_time_on_first("022996", "1000a");
  browse_until_waiting();
  EXPECT_EQ(mtime("leap.txt"), local_time(2096, 2, 29, 10, 0));

  make_file("leap.txt", 2100, 2, 28, 10, 0, 0);
  bar_on_entry(0);
  type({key::ctrl_t, key::ctrl_end});
  text("022900");
  type({key::enter, key::esc});
  browse_until_waiting();
  EXPECT_EQ(sim.speaker.beeps, 1);
  EXPECT_EQ(mtime("leap.txt"), local_time(2100, 2, 28, 10, 0));
}

TEST_F(DateTimeTest, AReadOnlyFileGetsItsDateAndStaysReadOnly) {
  make_file("locked.txt", 1991, 3, 7, 14, 5, 0);
  std::filesystem::permissions(host("locked.txt"), std::filesystem::perms::owner_read |
                                                       std::filesystem::perms::group_read |
                                                       std::filesystem::perms::others_read);
  date_time_on_first("123199", "1159p");
  browse_until_waiting();
  EXPECT_EQ(mtime("locked.txt"), local_time(1999, 12, 31, 23, 59, 0));
  EXPECT_EQ(host_stat("locked.txt").st_mode & 07777, 0444u);
  EXPECT_EQ(sim.text(first_entry_line, list_left + 41, 4), ".R.A");
  EXPECT_FALSE(screen_shows("Disk Error"));
}

TEST_F(DateTimeTest, AnInvalidValueBeepsAndBringsTheOldOneBackAndEscWritesNothing) {
  make_file("report.txt", 1991, 3, 7, 14, 5, 0);
  bar_on_entry(0);
  type({key::ctrl_t});
  type({key::ctrl_end});
  text("022993");  // no 29 February in 1993
  type({key::enter});
  browse_until_waiting();
  EXPECT_EQ(sim.speaker.beeps, 1);
  EXPECT_EQ(sim.text(first_entry_line, list_left + 24, 8), " 3/07/91");

  // A valid date, then a minute of 60, then Esc in the time field.
  date_time_on_first("022992", "1260a");
  browse_until_waiting();
  EXPECT_EQ(sim.speaker.beeps, 2);
  EXPECT_EQ(sim.text(first_entry_line, list_left + 33, 6), " 2:05p");

  date_time_on_first("022992", "1260a");
  type({key::esc});
  browse_until_waiting();
  EXPECT_EQ(mtime("report.txt"), local_time(1991, 3, 7, 14, 5, 0)) << "the accepted date is not written";
  EXPECT_EQ(date_time_on(first_entry_line), " 3/07/91  2:05pm ");
  EXPECT_TRUE(marked("REPORT   TXT"));
}

TEST_F(DateTimeTest, CtrlEscInTheFirstFieldStopsTheCommand) {
  make_file("one", 1991, 3, 7, 14, 5, 0);
  make_file("two", 1991, 3, 7, 14, 5, 0);
  mark_entries({0, 1}, 0);
  type({key::ctrl_t});
  ctrl_esc();
  browse_until_waiting();
  EXPECT_TRUE(marked("ONE"));
  EXPECT_TRUE(marked("TWO"));
  EXPECT_EQ(mtime("one"), local_time(1991, 3, 7, 14, 5, 0));
  EXPECT_EQ(mtime("two"), local_time(1991, 3, 7, 14, 5, 0));
  EXPECT_EQ(path_line(), " C:\\*.*" + std::string(39, ' '));
}

TEST_F(DateTimeTest, AMarkedDirectoryIsPassedOverWithABeepAndStaysMarked) {
  std::filesystem::create_directories(host("docs"));
  make_file("file.txt", 1991, 3, 7, 14, 5, 30);
  // Rename marks the directory itself and Esc leaves it marked.
  bar_on_entry(0);
  type({key::ctrl_r, key::esc, key::down, key::ctrl_m, key::ctrl_t, key::enter, key::enter});
  browse_until_waiting();
  EXPECT_EQ(sim.speaker.beeps, 1);
  EXPECT_TRUE(marked("DOCS"));
  EXPECT_FALSE(marked("FILE     TXT"));
  EXPECT_EQ(mtime("file.txt"), local_time(1991, 3, 7, 14, 5, 0));

  // With nothing marked, the bar on a directory: a beep and nothing else.
  bar_on_entry(0);
  type({key::ctrl_t});
  browse_until_waiting();
  EXPECT_EQ(sim.speaker.beeps, 2);
  EXPECT_FALSE(marked("DOCS"));
  EXPECT_EQ(path_line(), " C:\\*.*" + std::string(39, ' '));
}

TEST_F(DateTimeTest, AFileThatCannotTakeTheDateIsReportedAndKeepsItsRow) {
  struct Case {
    const char* what;
    std::function<void()> meanwhile;
    const char* shown;
  };
  const Case cases[] = {
      {"removed meanwhile", [this] { std::filesystem::remove(host("report.txt")); }, "File not found"},
      // The date reaches the disk when the handle closes, and fails there.
      {"a write-protected disk", [this] { sim.fs.set_read_only(); }, "Disk write protected"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim.fs.clear();
    make_file("report.txt", 1991, 3, 7, 14, 5, 30);
    date_time_on_first("050624", "0105p", c.meanwhile);
    browse_until_waiting();
    EXPECT_TRUE(screen_shows(c.shown)) << sim.screen();
    EXPECT_TRUE(screen_shows(retry_abort_continue));

    sim.fs.clear();
    make_file("report.txt", 1991, 3, 7, 14, 5, 30);
    date_time_on_first("050624", "0105p", c.meanwhile);
    text("c");
    browse_until_waiting();
    EXPECT_EQ(date_time_on(first_entry_line), " 3/07/91  2:05pm ");
    EXPECT_TRUE(marked("REPORT   TXT"));
    sim.fs.clear();
    if (std::filesystem::exists(host("report.txt"))) {
      EXPECT_EQ(mtime("report.txt"), local_time(1991, 3, 7, 14, 5, 30));
    }
  }
}

TEST_F(DateTimeTest, RetryAfterAFailureTypesTheDateAndTimeAgain) {
  make_file("report.txt", 1991, 3, 7, 14, 5, 30);
  date_time_on_first("050624", "0105p", [this] { sim.fs.set_read_only(); });
  text("r");
  sim.keys.push_action([this] { sim.fs.clear(); });
  // The fields start again from the row's old values.
  type({key::enter, key::enter});
  browse_until_waiting();
  EXPECT_EQ(mtime("report.txt"), local_time(1991, 3, 7, 14, 5, 0));
  EXPECT_FALSE(marked("REPORT   TXT"));
}

}  // namespace
}  // namespace corvina::test
