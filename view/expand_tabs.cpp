/*
 * Expands tabs by giving lay_out_tabs a callback that writes each column, a negative index
 * standing for a blank.
 */
#include "view/expand_tabs.h"

namespace corvina {

int expand_tabs(std::string_view source, char* destination) {
  const int length = lay_out_tabs(
      source.size(), [&](std::size_t i) { return source[i] == '\t'; },
      [&](int column, int i) { destination[column] = i < 0 ? ' ' : source[static_cast<std::size_t>(i)]; });
  destination[length] = '\0';
  return length;
}

}  // namespace corvina
