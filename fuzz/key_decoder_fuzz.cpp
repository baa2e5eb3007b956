// The key decoder over any bytes: the same keys whether the bytes come in one read,
// in two reads split at any point, or one byte at a time; pasted keys are printable
// characters only.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/bios/key_decoder.h"

namespace {

using corvina::platform::Key;
using corvina::platform::KeyDecoder;

bool same(const std::vector<Key>& a, const std::vector<Key>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].code != b[i].code || a[i].shift != b[i].shift || a[i].pasted != b[i].pasted) return false;
  }
  return true;
}

// Feeds the pieces between the cuts, taking the keys after each; then the escape
// timeout passes.
std::vector<Key> decode(std::string_view bytes, std::size_t step, std::size_t first_cut) {
  KeyDecoder decoder;
  std::vector<Key> keys;
  std::size_t from = 0;
  auto feed_to = [&](std::size_t to) {
    decoder.feed(bytes.substr(from, to - from));
    from = to;
    while (auto k = decoder.next()) keys.push_back(*k);
  };
  if (first_cut > 0 && first_cut < bytes.size()) feed_to(first_cut);
  if (step > 0) {
    while (from + step < bytes.size()) feed_to(from + step);
  }
  feed_to(bytes.size());
  while (auto k = decoder.next(true)) keys.push_back(*k);
  corvina::fuzz::require(!decoder.pending(), "nothing is left waiting after the timeout");
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::vector<Key> whole = decode(bytes, 0, 0);
  for (const Key& k : whole) {
    if (!k.pasted) continue;
    const int ch = k.code & 0xFF;
    corvina::fuzz::require(ch >= 32 && ch != 127, "a pasted key is a printable character");
  }
  for (std::size_t cut = 1; cut < size; ++cut) {
    corvina::fuzz::require(same(decode(bytes, 0, cut), whole), "two reads give the keys of one");
  }
  corvina::fuzz::require(same(decode(bytes, 1, 0), whole), "one byte at a time gives the keys of one read");
  return 0;
}
