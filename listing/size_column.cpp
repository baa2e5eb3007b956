// The size column of a file row.
#include "listing/size_column.h"

#include <algorithm>
#include <iterator>

#include "listing/decimal_text.h"

namespace corvina {

namespace {

struct SizeUnit {
  char letter;
  std::uint64_t bytes;
  std::uint64_t below;  // the first size too large for this unit
};
// Seven places of count after the letter.
constexpr SizeUnit large_units[] = {
    {'M', 1'000'000, 10'000'000'000'000ULL},
    {'T', 1'000'000'000'000ULL, UINT64_MAX},
};

}  // namespace

void format_size_column(std::uint64_t size, char out[8]) {
  if (size < large_size_from) {
    put_decimal(out, size, 8, ' ');
    return;
  }
  const SizeUnit* unit = std::begin(large_units);
  while (size >= unit->below && unit + 1 != std::end(large_units)) ++unit;
  // No host file reaches 10^19 bytes; the count is held to its seven places anyway.
  out[0] = unit->letter;
  put_decimal(out + 1, std::min<std::uint64_t>(size / unit->bytes, 9'999'999), 7, ' ');
}

}  // namespace corvina
