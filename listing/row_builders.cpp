// The text of drive, parent, directory and file rows.
#include "listing/row_builders.h"

#include <cstring>

#include "listing/decimal_text.h"
#include "listing/size_column.h"
#include "platform/dos/dos_types.h"

namespace corvina {

namespace {

// Copies exactly `length` bytes with no terminator and no bounds check, so column plus length must
// stay within the row.
void put(EntryLine& row, int column, const char* text, std::size_t length) {
  std::memcpy(row.data() + column, text, length);
}

// Blanks the visible part and ends the row after it, as drive and parent rows end.
void start_tag_row(EntryLine& row) {
  // Zeros go in first, then blanks over the visible part, so whatever an earlier entry left in
  // this row is gone and the text ends in a zero.
  row.fill('\0');
  std::memset(row.data(), ' ', visible_width);
}

// "%2d/%02d/%02d %2d:%02d%cm ": month, day, year, 12-hour time, 17 characters.
void put_date_time(EntryLine& row, std::uint16_t dos_date, std::uint16_t dos_time) {
  // The date word packs years since 1980 in the top seven bits, then four bits of month and five
  // of day: 0x5A21 gives 45, 1 and 1, shown as " 1/01/25". The time word 0x6D00 gives hour 13 and
  // minute 40, shown as " 1:40pm".
  const unsigned year = 1980 + (dos_date >> 9);
  const unsigned month = (dos_date >> 5) & 0x0F;
  const unsigned day = dos_date & 0x1F;
  const unsigned hour = dos_time >> 11;
  const unsigned minute = (dos_time >> 5) & 0x3F;
  // Hours 0 and 12 both show as 12; only the letter tells midnight (a) from noon (p).
  const unsigned shown_hour = hour == 0 ? 12 : (hour > 12 ? hour - 12 : hour);
  const char half = hour < 12 ? 'a' : 'p';
  char* text = row.data() + col_date;
  put_decimal(text, month, 2, ' ');
  text[2] = '/';
  put_decimal(text + 3, day, 2, '0');
  text[5] = '/';
  // Two digits cannot tell 1980 from 2080, so code that needs the full year must take it from the
  // date word in the facts.
  put_decimal(text + 6, year % 100, 2, '0');
  text[8] = ' ';
  put_decimal(text + 9, shown_hour, 2, ' ');
  text[11] = ':';
  put_decimal(text + 12, minute, 2, '0');
  text[14] = half;
  text[15] = 'm';
  text[16] = ' ';
}

void put_attributes(EntryLine& row, std::uint8_t attrib) {
  using namespace platform;
  const char letters[5] = {
      (attrib & attr_hidden) ? 'H' : '.',
      (attrib & attr_read_only) ? 'R' : '.',
      (attrib & attr_system) ? 'S' : '.',
      (attrib & attr_archive) ? 'A' : '.',
      ' ',
  };
  put(row, col_attrs, letters, sizeof letters);
}

// The bits that have a letter in the row, and so the only ones set_row_attributes may change.
constexpr std::uint8_t letter_bits =
    platform::attr_hidden | platform::attr_read_only | platform::attr_system | platform::attr_archive;

}  // namespace

void make_drive_row(EntryLine& row, char letter) {
  start_tag_row(row);
  row[2] = letter;
  put(row, 8, "<DRIVE>", 7);
}

void make_parent_row(EntryLine& row) {
  start_tag_row(row);
  put(row, col_name, "..", 2);
  put(row, col_size, "<PARENT>", 8);
}

void make_entry_row(EntryLine& row, const char* dos_name, bool is_dir, std::uint64_t size,
                    std::uint16_t dos_date, std::uint16_t dos_time, std::uint8_t attrib) {
  row.fill('\0');
  std::memset(row.data(), ' ', visible_width);
  char name[13] = {};
  // A name of twelve characters fills the copy without a terminator from strncpy; the zeroed
  // thirteenth byte supplies it for pad_name.
  std::strncpy(name, dos_name, 12);
  pad_name(name);
  put(row, col_name, name, 12);
  if (is_dir) {
    put(row, col_size, "<DIR>", 5);
  } else {
    format_size_column(size, row.data() + col_size);
  }
  put_date_time(row, dos_date, dos_time);
  put_attributes(row, attrib);
}

RowFacts tag_facts(RowKind kind) { return {0, 0, 0, 0, kind}; }

RowFacts entry_facts(bool is_dir, std::uint64_t size, std::uint16_t dos_date, std::uint16_t dos_time,
                      std::uint8_t attrib) {
  // A directory's size is dropped here whatever the caller passes, which keeps the rule that only
  // files carry bytes.
  return {is_dir ? 0 : size, dos_date, dos_time, attrib, is_dir ? RowKind::directory : RowKind::file};
}

void put_drive_row(int index, char letter) {
  make_drive_row(listing_row(index), letter);
  listing_facts(index) = tag_facts(RowKind::drive);
}

void put_parent_row(int index) {
  make_parent_row(listing_row(index));
  listing_facts(index) = tag_facts(RowKind::parent);
}

void put_entry_row(int index, const char* dos_name, bool is_dir, std::uint64_t size, std::uint16_t dos_date,
                   std::uint16_t dos_time, std::uint8_t attrib) {
  make_entry_row(listing_row(index), dos_name, is_dir, size, dos_date, dos_time, attrib);
  listing_facts(index) = entry_facts(is_dir, size, dos_date, dos_time, attrib);
}

void set_row_date_time(EntryLine& row, std::uint16_t dos_date, std::uint16_t dos_time) {
  put_date_time(row, dos_date, dos_time);
  RowFacts& facts = facts_of(row);
  facts.date = dos_date;
  facts.time = dos_time;
}

void set_row_attributes(EntryLine& row, std::uint8_t attrib) {
  RowFacts& facts = facts_of(row);
  // Replaces the four letter bits and keeps the rest: a directory at 0x10 given 0x01 becomes 0x11,
  // so it does not lose its directory bit.
  facts.attrib = static_cast<std::uint8_t>((facts.attrib & ~letter_bits) | (attrib & letter_bits));
  put_attributes(row, facts.attrib);
}

}  // namespace corvina
