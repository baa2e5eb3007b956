#pragma once
// Host names as words of an sh-family command line.
#include <span>
#include <string>
#include <string_view>

namespace corvina {

// The name in single quotes, each quote in it written as '\'' ("it's" gives
// 'it'\''s'): every other byte stands for itself between single quotes.
std::string sh_quoted(std::string_view name);
// The non-empty names quoted, separated by blanks; empty when there are none.
std::string sh_quoted_names(std::span<const std::string> names);

}  // namespace corvina
