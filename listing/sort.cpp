// The sort orders of the listing: each compares the rows' typed facts, and their
// name columns where the facts are equal.
#include "listing/sort.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <numeric>
#include <vector>

namespace corvina {

namespace {

// Columns of the text compared byte by byte as unsigned values.
int compare_columns(const EntryLine& a, const EntryLine& b, int column, std::size_t count) {
  return std::memcmp(a.data() + column, b.data() + column, count);
}

constexpr std::size_t name_width = 12;
constexpr int col_extension = col_name + 9;

int compare_names(RowView a, RowView b) { return compare_columns(a.text, b.text, col_name, name_width); }

template <typename T>
int compare_values(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

// Hour and minute: the seconds do not take part, as the row does not show them.
unsigned minutes_of(const RowFacts& f) { return f.time >> 5; }

int compare_date_time(RowView a, RowView b) {
  if (const int c = compare_values(a.facts.date, b.facts.date)) return c;
  return compare_values(minutes_of(a.facts), minutes_of(b.facts));
}

using RowCompare = int (*)(RowView, RowView);

RowCompare comparison_for(int order) {
  switch (order) {
    case sort_date: return compare_by_date;
    case sort_alpha: return compare_alpha;
    case sort_time: return compare_by_time;
    case sort_ext: return compare_by_ext;
    case sort_size: return compare_by_size;
    default: return nullptr;
  }
}

// Puts the rows from `first` on in the order of `order`, which lists their places
// relative to `first`, text and facts together, one cycle of the permutation at a
// time; `order` is used up.
void apply_order(int first, std::vector<int>& order) {
  const int n = static_cast<int>(order.size());
  for (int start = 0; start < n; ++start) {
    if (order[static_cast<std::size_t>(start)] == start) continue;
    const EntryLine text = listing_row(first + start);
    const RowFacts facts = listing_facts(first + start);
    int to = start;
    for (;;) {
      const int from = order[static_cast<std::size_t>(to)];
      order[static_cast<std::size_t>(to)] = to;
      if (from == start) break;
      listing_row(first + to) = listing_row(first + from);
      listing_facts(first + to) = listing_facts(first + from);
      to = from;
    }
    listing_row(first + to) = text;
    listing_facts(first + to) = facts;
  }
}

}  // namespace

// Date, then time, then name.
int compare_by_date(RowView a, RowView b) {
  if (const int c = compare_date_time(a, b)) return c;
  return compare_names(a, b);
}

// Directories first, then the text from the name on; rows that show the same text
// (never two in one directory) by date and time.
int compare_alpha(RowView a, RowView b) {
  const bool a_dir = a.facts.kind == RowKind::directory;
  const bool b_dir = b.facts.kind == RowKind::directory;
  if (a_dir != b_dir) return a_dir ? -1 : 1;
  if (const int c = compare_columns(a.text, b.text, col_name, visible_width - col_name)) return c;
  return compare_date_time(a, b);
}

// The time of day, whatever the date, then name.
int compare_by_time(RowView a, RowView b) {
  if (const int c = compare_values(minutes_of(a.facts), minutes_of(b.facts))) return c;
  return compare_names(a, b);
}

// The extension, then the name before it.
int compare_by_ext(RowView a, RowView b) {
  if (const int c = compare_columns(a.text, b.text, col_extension, 3)) return c;
  return compare_columns(a.text, b.text, col_name, 8);
}

// Directories first, then the exact size, then name.
int compare_by_size(RowView a, RowView b) {
  const bool a_dir = a.facts.kind == RowKind::directory;
  const bool b_dir = b.facts.kind == RowKind::directory;
  if (a_dir != b_dir) return a_dir ? -1 : 1;
  if (const int c = compare_values(a.facts.size, b.facts.size)) return c;
  return compare_names(a, b);
}

const char* sort_order_name(int order) {
  static constexpr const char* names[] = {"None ", "Date ", "Alpha", "Time ", "Ext  ", "Size "};
  return order >= 0 && order < static_cast<int>(std::size(names)) ? names[order] : "";
}

void sort_listing(DirView& view, const MarkTotals& totals) {
  const RowCompare compare = comparison_for(totals.sort_order);
  const int first = view.first_sortable;
  const int n = view.row_count - first;
  if (compare == nullptr || n < 2) return;
  std::vector<int> order(static_cast<std::size_t>(n));
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(),
            [&](int a, int b) { return compare(listing_view(first + a), listing_view(first + b)) < 0; });
  apply_order(first, order);
}

}  // namespace corvina
