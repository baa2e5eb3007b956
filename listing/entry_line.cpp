// Rows of the listing: where they live, their kinds, and the padded names.
#include "listing/entry_line.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <string_view>

#include "listing/row_facts.h"
#include "common/work_regions.h"

namespace corvina {

namespace {

// The row's text, up to its terminating NUL.
std::string_view row_text(const EntryLine& row) {
  return {row.data(), ::strnlen(row.data(), row.size())};
}

bool row_contains(const EntryLine& row, std::string_view tag) {
  return row_text(row).find(tag) != std::string_view::npos;
}

// Copies characters of `from` into `to` until a blank, the end or `limit` of them.
std::size_t copy_name_part(const char* from, std::size_t available, char* to, std::size_t limit) {
  std::size_t n = 0;
  while (n < available && n < limit && from[n] != ' ' && from[n] != '\0') {
    to[n] = from[n];
    ++n;
  }
  return n;
}

}  // namespace

EntryLine& listing_row(int index) {
  const std::span<std::uint8_t> rows = work_rows_area();
  const auto offset = sizeof(EntryLine) * static_cast<std::size_t>(index);
  assert(index >= 0 && offset + sizeof(EntryLine) <= rows.size());
  return *reinterpret_cast<EntryLine*>(rows.data() + offset);
}

bool row_is_drive(const EntryLine& row) { return row_contains(row, "<DRIVE>"); }
bool row_is_parent(const EntryLine& row) { return row_contains(row, "<PARENT>"); }
bool row_is_dir(const EntryLine& row) { return row_contains(row, "<DIR>"); }
bool row_is_file(const EntryLine& row) {
  return !row_is_dir(row) && !row_is_drive(row) && !row_is_parent(row);
}

void pad_name(char* name) {
  const std::string_view whole(name);
  const std::size_t dot = whole.find('.');
  const std::string_view base = whole.substr(0, dot);
  const std::string_view ext =
      dot == std::string_view::npos ? whole.substr(whole.size()) : whole.substr(dot + 1);
  // No extension is an empty view into the name, never a null one: memcpy takes no
  // null pointer, even for no bytes.
  // Parts longer than a DOS name allows are cut to 8 and 3, so the form stays 12 wide.
  char padded[13];
  std::memset(padded, ' ', 12);
  std::memcpy(padded, base.data(), std::min<std::size_t>(base.size(), 8));
  std::memcpy(padded + 9, ext.data(), std::min<std::size_t>(ext.size(), 3));
  padded[12] = '\0';
  std::memcpy(name, padded, sizeof padded);
}

void unpad_name(char* text) {
  const std::size_t length = std::strlen(text);
  char name[64];
  std::size_t n = copy_name_part(text, length, name, 8);
  name[n++] = '.';
  if (length > 9) n += copy_name_part(text + 9, length - 9, name + n, sizeof name - n - 1);
  name[n] = '\0';
  std::memcpy(text, name, n + 1);
}

std::string row_dos_name(const EntryLine& row) {
  char name[13];
  std::memcpy(name, row.data() + col_name, 12);
  name[12] = '\0';
  unpad_name(name);
  return name;
}

double entry_size(const EntryLine& row) { return static_cast<double>(facts_of(row).size); }

}  // namespace corvina
