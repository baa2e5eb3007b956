// The size column, and the table of the exact sizes too large for it.
#include "listing/size_column.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "listing/decimal_text.h"

namespace corvina {

namespace {

struct size_unit {
  char letter;
  std::uint64_t bytes;
  std::uint64_t below;  // the first size too large for this unit
};
// Seven places of count after the letter.
constexpr size_unit large_units[] = {
    {'M', 1'000'000, 10'000'000'000'000ULL},
    {'T', 1'000'000'000'000ULL, UINT64_MAX},
};

using size_text = std::array<char, 8>;

size_text text_of(const entry_line& row) {
  size_text text;
  std::memcpy(text.data(), row.data() + col_size, text.size());
  return text;
}

struct noted_size {
  int row_index;
  std::uint64_t size;
};

struct known_size {
  size_text text;
  unsigned char rank;
  std::uint64_t size;
};

// The noted rows of the read in progress, and the exact sizes of the listing.
std::vector<noted_size> noted;
std::vector<known_size> known;

}  // namespace

void format_size_column(std::uint64_t size, char out[8]) {
  if (size < large_size_from) {
    put_decimal(out, size, 8, ' ');
    return;
  }
  const size_unit* unit = std::begin(large_units);
  while (size >= unit->below && unit + 1 != std::end(large_units)) ++unit;
  // No host file reaches 10^19 bytes; the count is held to its seven places anyway.
  out[0] = unit->letter;
  put_decimal(out + 1, std::min<std::uint64_t>(size / unit->bytes, 9'999'999), 7, ' ');
}

bool size_is_large(const entry_line& row) {
  const char first = row[col_size];
  return std::any_of(std::begin(large_units), std::end(large_units),
                     [first](const size_unit& u) { return u.letter == first; });
}

void clear_large_sizes() {
  noted.clear();
  known.clear();
}

void note_large_size(int row_index, std::uint64_t size) { noted.push_back({row_index, size}); }

void shift_large_sizes() {
  for (noted_size& n : noted) ++n.row_index;
}

void rank_large_sizes() {
  std::vector<std::pair<size_text, noted_size>> rows;
  rows.reserve(noted.size());
  for (const noted_size& n : noted) rows.emplace_back(text_of(listing_row(n.row_index)), n);
  std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    return a.second.size < b.second.size;
  });
  // Ranks count from 1 in each text; a text shared by more than 255 different
  // sizes gives the rest the last rank and its size.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto& [text, n] = rows[i];
    const bool new_text = known.empty() || known.back().text != text;
    if (new_text) {
      known.push_back({text, 1, n.size});
    } else if (known.back().size != n.size && known.back().rank < 255) {
      known.push_back({text, static_cast<unsigned char>(known.back().rank + 1), n.size});
    }
    listing_row(n.row_index)[col_size_rank] = static_cast<char>(known.back().rank);
  }
  noted.clear();
}

double large_size_of(const entry_line& row) {
  const size_text text = text_of(row);
  const auto rank = static_cast<unsigned char>(row[col_size_rank]);
  for (const known_size& k : known) {
    if (k.text == text && k.rank == rank) return static_cast<double>(k.size);
  }
  double count = 0;
  for (std::size_t i = 1; i < text.size(); ++i) {
    if (text[i] >= '0' && text[i] <= '9') count = count * 10 + (text[i] - '0');
  }
  for (const size_unit& u : large_units) {
    if (u.letter == text[0]) return count * static_cast<double>(u.bytes);
  }
  return 0;
}

}  // namespace corvina
