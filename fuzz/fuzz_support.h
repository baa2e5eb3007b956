#pragma once
// What the fuzz targets share: the end of a run whose property broke, and the screen
// as bytes.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/bios/video.h"

namespace corvina::fuzz {

// A property that must hold broke: libFuzzer keeps the input that did it.
[[noreturn]] inline void broken(const char* property) {
  std::fprintf(stderr, "broken property: %s\n", property);
  std::abort();
}

inline void require(bool holds, const char* property) {
  if (!holds) broken(property);
}

inline std::vector<std::uint8_t> screen_bytes(const platform::Video& video) {
  const auto page = video.page(0);
  return {page.begin(), page.end()};
}

}  // namespace corvina::fuzz
