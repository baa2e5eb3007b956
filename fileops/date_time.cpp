#include "fileops/date_time.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>

#include "errors/critical.h"
#include "errors/dos_call.h"
#include "errors/messages.h"
#include "fileops/walk_marked_rows.h"
#include "listing/row_builders.h"
#include "platform/bios/key_table.h"
#include "platform/dos/dos_dates.h"
#include "platform/machine.h"
#include "ui/field_editor.h"
#include "ui/primitives.h"

namespace corvina {

namespace {

// ◄─┘ is characters 17, 196 and 217.
constexpr RowWalk date_time_walk{" * Edit Date/Time * \x11\xC4\xD9 Esc ^Esc ^End ^Home", "time", mark_files_only,
                                  AutoMarkShows::status_panel};

// The fields lie over the row's own columns: the date at 24 to 31, the time at 33
// to 38 (the "m" after it is not part of the field).
constexpr int date_length = 8;
constexpr int time_column = 33;
constexpr int time_length = 6;

constexpr std::array<int, 13> month_days{0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// A decimal number: leading blanks skipped, digits up to the first other character.
// A part of blanks (or of no digits) reads as 0.
int read_number(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  int value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && value < 10000; ++i) value = value * 10 + (text[i] - '0');
  return value;
}

// The part of `text` before the next `separator`, and `text` moved past it.
std::string_view take_part(std::string_view& text, char separator) {
  const std::size_t at = text.find(separator);
  const std::string_view part = text.substr(0, at);
  text = at == std::string_view::npos ? std::string_view{} : text.substr(at + 1);
  return part;
}

// The year a two-digit year stands for.
int full_year(int two_digits) { return two_digits < 80 ? 2000 + two_digits : 1900 + two_digits; }

// One field edited over the row on the bar until it holds a valid value (or the user
// leaves it); an invalid value beeps and brings the row's old value back.
struct FieldForm {
  int column;       // the row's column of the field's first character
  int length;       // characters
  char separator;
};

constexpr FieldForm date_field{col_date, date_length, '/'};
constexpr FieldForm time_field{time_column, time_length, ':'};

// The value's DOS word (from `parse`), or -1 when the user left with Esc.
template <typename Parse>
int edit_until_valid(const LayoutPos& pos, const LayoutColors& colors, const EntryLine& row,
                     const FieldForm& form, Parse parse) {
  static_assert(time_length <= date_length);
  char field[date_length + 1] = {};
  for (;;) {
    std::memcpy(field, row.data() + form.column, static_cast<std::size_t>(form.length));
    field[form.length] = '\0';
    const int key = edit_field(field, {.row = pos.bar_row,
                                       .column = pos.list_left + form.column,
                                       .attr = colors.bar_color,
                                       .length = form.length + 1,
                                       .width = form.length + 1,
                                       .refused = refused_in_dates_and_times,
                                       .separator = form.separator,
                                       .keep_text = true,
                                       .letter_case = LetterCase::lower});
    if (key == platform::key_char::esc) return -1;
    const int word = parse(field);
    if (word >= 0) return word;
    beep();
  }
}

// The year part of a date text, as a number.
int year_part(std::string_view text) {
  take_part(text, '/');
  take_part(text, '/');
  return read_number(take_part(text, '/'));
}

bool leap_year(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

// A date typed with the year the row shows, which stands for the file's own year
// (2095 shown as 95, 2150 shown as the last date DOS can hold): the DOS word of
// the month and the day in that year (the year bits clamped to what a word holds),
// or -1 when the month and day do not make a date of that year.
int parse_date_in_year(const char* text, int year) {
  std::string_view rest(text);
  const int m = read_number(take_part(rest, '/'));
  const int d = read_number(take_part(rest, '/'));
  if (m < 1 || m > 12) return -1;
  const int limit = m == 2 && leap_year(year) ? 29 : month_days[static_cast<std::size_t>(m)];
  if (d < 1 || d > limit) return -1;
  const int years = std::clamp(year - 1980, 0, 127);
  return years * 512 + m * 32 + d;
}

// The local-time year of the file's last-written date, or 0 when it cannot be read.
int own_year(const std::string& name) {
  take_critical_error();
  DosHandle file = DosHandle::open(name, platform::open_read);
  int year = 0;
  if (!file.is_open() || !platform::machine().dos.file_year(file.get(), year)) year = 0;
  take_critical_error();
  return year;
}

// The date a field confirms: the DOS word, and the year it stands for.
struct TypedDate {
  int word = -1;
  int year = 0;
};

TypedDate read_date(const char* text, const EntryLine& row, int file_year) {
  const std::string_view shown(row.data() + col_date, date_length);
  if (file_year != 0 && year_part(text) == year_part(shown)) return {parse_date_in_year(text, file_year), file_year};
  int month = 0;
  int day = 0;
  int years = 0;
  const int word = parse_date(text, month, day, years);
  return {word, 1980 + years};
}

// Gives the file the date and time through a handle opened for reading, so that a
// read-only file gets them too; DOS records them when the handle is closed. False,
// with the error left for the dialog, when the file cannot be opened or the date
// and time do not reach it.
bool stamp_file(const std::string& name, std::uint16_t date, std::uint16_t time, int year) {
  take_critical_error();
  DosHandle file = DosHandle::open(name, platform::open_read);
  if (!file.is_open()) return false;
  if (!platform::machine().dos.set_file_time_in_year(file.get(), date, time, year)) return false;
  return file.close();
}

EditOutcome edit_row_date_time(const LayoutPos& pos, const LayoutColors& colors, EntryLine& row) {
  if (row_is_dir(row)) {  // marked by another command
    beep();
    return EditOutcome::skip;
  }
  const std::string name = row_dos_name(row);
  for (;;) {
    const int file_year = own_year(name);
    TypedDate date;
    const auto parse = [&](const char* text) {
      date = read_date(text, row, file_year);
      return date.word;
    };
    if (edit_until_valid(pos, colors, row, date_field, parse) < 0) return esc_outcome();
    const int time = edit_until_valid(pos, colors, row, time_field, parse_time);
    if (time < 0) return esc_outcome();
    const auto date_word = static_cast<std::uint16_t>(date.word);
    const auto time_word = static_cast<std::uint16_t>(time);
    if (stamp_file(name, date_word, time_word, date.year)) {
      // The row as the listing shows the file from now on: a year DOS cannot hold
      // shows as the first or last date it can.
      const platform::DosStamp shown = platform::dos_stamp(platform::host_time({date_word, time_word}, date.year));
      set_row_date_time(row, shown.date, shown.time);
      return EditOutcome::done;
    }
    const int answer = critical_error_dialog(colors.popup_frame_color, colors.popup_text_color, device_disk,
                                             respond_retry_abort_continue, 0, "");
    if (answer == 'A') return EditOutcome::stop;
    if (answer == 'C') return EditOutcome::skip;
    // Retry: the date and the time are typed again, from the row's old values.
  }
}

}  // namespace

int parse_date(const char* text, int& month, int& day, int& years_since_1980) {
  std::string_view rest(text);
  const int m = read_number(take_part(rest, '/'));
  const int d = read_number(take_part(rest, '/'));
  const int y = read_number(take_part(rest, '/'));
  if (y > 99) return -1;
  const int year = full_year(y);
  if (m < 1 || m > 12) return -1;
  const int limit = m == 2 && year % 4 == 0 ? 29 : month_days[static_cast<std::size_t>(m)];
  if (d < 1 || d > limit) return -1;
  month = m;
  day = d;
  years_since_1980 = year - 1980;
  return years_since_1980 * 512 + m * 32 + d;
}

int parse_time(const char* text) {
  std::string_view rest(text);
  const int hour = read_number(take_part(rest, ':'));
  if (hour < 1 || hour > 12) return -1;
  const int minute = read_number(rest);
  if (minute > 59) return -1;
  if (std::strlen(text) < time_length) return -1;
  const char half = text[time_length - 1];
  const bool pm = half == 'p' || half == 'P';
  if (!pm && half != 'a' && half != 'A') return -1;
  // 12a is midnight, 12p noon.
  const int hour_of_day = pm ? (hour < 12 ? hour + 12 : hour) : (hour == 12 ? 0 : hour);
  return hour_of_day * 2048 + minute * 32;
}

int edit_date_time(DirView& view, LayoutPos& pos, const LayoutColors& colors, MarkTotals& totals) {
  return walk_marked_rows(view, pos, colors, totals, date_time_walk,
                          [&](int, EntryLine& row) { return edit_row_date_time(pos, colors, row); });
}

}  // namespace corvina
