/*
 * Builds shell words by quoting each name on its own, so blanks inside a name never split it.
 */
#include "program/sh_quote.h"

namespace corvina {

std::string sh_quoted(std::string_view name) {
  std::string out = "'";
  for (const char c : name) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  out += '\'';
  return out;
}

std::string sh_quoted_names(std::span<const std::string> names) {
  std::string out;
  for (const std::string& name : names) {
    // Quoting an empty name would add an empty argument.
    if (name.empty()) continue;
    if (!out.empty()) out += ' ';
    out += sh_quoted(name);
  }
  return out;
}

}  // namespace corvina
