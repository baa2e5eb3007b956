#pragma once
// Decimal numbers written straight into the fixed columns of a listing row: a read
// of a large folder formats several per entry, and printf's machinery costs more
// than the rest of the row's work together.
#include <cstdint>

namespace corvina {

// `value` right-aligned in `width` places, the places before it filled with `fill`
// (' ' or '0'); a value needs to fit (its leading digits are dropped otherwise).
inline void put_decimal(char* out, std::uint64_t value, int width, char fill) {
  for (int i = width - 1; i >= 0; --i) {
    if (value == 0 && i < width - 1 && fill == ' ') {
      out[i] = ' ';
      continue;
    }
    out[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
}

}  // namespace corvina
