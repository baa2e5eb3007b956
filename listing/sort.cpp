// The sort orders of the listing: each compares keys made of fixed columns as text.
#include "listing/sort.h"

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string_view>

#include "listing/size_column.h"

namespace corvina {

namespace {

// A key being built from columns of a row.
struct sort_key {
  char text[64];
  std::size_t length = 0;

  sort_key& add(const entry_line& row, int column, std::size_t count) {
    std::memcpy(text + length, row.data() + column, count);
    length += count;
    text[length] = '\0';
    return *this;
  }
  sort_key& add(char c) {
    text[length++] = c;
    text[length] = '\0';
    return *this;
  }
};

// Byte by byte as unsigned values; a NUL ends a key, and a shorter key sorts first.
int compare_keys(const sort_key& a, const sort_key& b) { return std::strcmp(a.text, b.text); }

constexpr std::size_t name_width = 12;

template <int (*compare)(const entry_line&, const entry_line&)>
int compare_records(const void* a, const void* b) {
  return compare(*static_cast<const entry_line*>(a), *static_cast<const entry_line*>(b));
}

using record_compare = int (*)(const void*, const void*);

record_compare comparison_for(int order) {
  switch (order) {
    case sort_date: return compare_records<compare_by_date>;
    case sort_alpha: return compare_records<compare_alpha>;
    case sort_time: return compare_records<compare_by_time>;
    case sort_ext: return compare_records<compare_by_ext>;
    case sort_size: return compare_records<compare_by_size>;
    default: return nullptr;
  }
}

// The keys of the five orders.
sort_key date_key(const entry_line& row) {
  return sort_key{}.add(row, col_date_key, 8).add(row, col_name, name_width);
}

// The row from column 1 to its end; a directory's column 1 becomes code 1, which
// sorts below every printable character.
sort_key alpha_key(const entry_line& row) {
  sort_key key;
  key.add(row, 1, ::strnlen(row.data() + 1, row.size() - 1));
  if (std::string_view(key.text, key.length).find("<DIR>") != std::string_view::npos) {
    key.text[0] = '\x01';
  }
  return key;
}

sort_key time_key(const entry_line& row) {
  return sort_key{}.add(row, col_time_key, 4).add(row, col_name, name_width);
}

sort_key ext_key(const entry_line& row) {
  return sort_key{}.add(row, col_name + 9, 3).add(row, col_name, 8);
}

sort_key size_key(const entry_line& row) {
  sort_key key;
  key.add(row, col_size, 8);
  if (std::string_view(key.text, 8).find("<DIR>") != std::string_view::npos) {
    std::memset(key.text, ' ', 5);
  }
  // Rows whose large sizes show the same text are ordered by the rank of their exact
  // size; every other row has the same byte here.
  const auto rank = static_cast<unsigned char>(row[col_size_rank]);
  key.add(size_is_large(row) && rank != 0 ? static_cast<char>(rank) : '\x01');
  return key.add(row, col_name, name_width);
}

}  // namespace

int compare_by_date(const entry_line& a, const entry_line& b) {
  return compare_keys(date_key(a), date_key(b));
}
int compare_alpha(const entry_line& a, const entry_line& b) {
  return compare_keys(alpha_key(a), alpha_key(b));
}
int compare_by_time(const entry_line& a, const entry_line& b) {
  return compare_keys(time_key(a), time_key(b));
}
int compare_by_ext(const entry_line& a, const entry_line& b) {
  return compare_keys(ext_key(a), ext_key(b));
}
int compare_by_size(const entry_line& a, const entry_line& b) {
  return compare_keys(size_key(a), size_key(b));
}

const char* sort_order_name(int order) {
  static constexpr const char* names[] = {"None ", "Date ", "Alpha", "Time ", "Ext  ", "Size "};
  return order >= 0 && order < static_cast<int>(std::size(names)) ? names[order] : "";
}

void sort_listing(dir_view& view, const mark_totals& totals) {
  const record_compare compare = comparison_for(totals.sort_order);
  if (compare == nullptr || view.row_count - view.first_sortable < 2) return;
  std::qsort(&listing_row(view.first_sortable),
             static_cast<std::size_t>(view.row_count - view.first_sortable), sizeof(entry_line),
             compare);
}

}  // namespace corvina
