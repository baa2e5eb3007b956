#pragma once
// Tab expansion for the viewer and the printer: tab stops every 8 columns, at most
// 255 columns in all.
#include <cstddef>
#include <string_view>

namespace corvina {

inline constexpr int text_columns = 255;  // the width of a line of the viewer and the printer
inline constexpr int tab_stop = 8;

// The column after a tab that starts at `column`.
constexpr int next_tab_stop(int column) { return (column / tab_stop + 1) * tab_stop; }

// Lays out `count` characters, of which those with is_tab(i) are tabs, into at most
// 255 columns and calls emit(column, i) for every column written, i being -1 for
// the blanks of a tab. A tab that would cross column 255 stops at column 254, which
// keeps its last blank until another character lands there. Gives the number of
// columns written.
template <typename IsTab, typename Emit>
int lay_out_tabs(std::size_t count, IsTab is_tab, Emit emit) {
  constexpr int last = text_columns - 1;
  int column = 0;
  int written = 0;
  for (std::size_t i = 0; i < count && column < text_columns; ++i) {
    if (!is_tab(i)) {
      emit(column, static_cast<int>(i));
      ++column;
    } else {
      const int stop = next_tab_stop(column);
      while (column < stop) {
        emit(column, -1);
        if (column == last) {
          written = text_columns;  // the blank in the last column counts
          break;
        }
        ++column;
      }
    }
    if (column > written) written = column;
  }
  return written;
}

// Writes `source` with its tabs expanded and a terminating zero byte into
// `destination`, which holds at least 256 bytes; gives the length written (at most
// 255). Other bytes, NUL included, are copied as they are.
int expand_tabs(std::string_view source, char* destination);

}  // namespace corvina
