// The table of open searches.
#include "platform/dos/searches.h"

#include <algorithm>

namespace corvina::platform {

std::uint32_t Searches::new_id() {
  const std::uint32_t id = next_id_++;
  // After 4294967295 the counter wraps to 0, which is skipped.
  if (next_id_ == 0) next_id_ = 1;
  return id;
}

void Searches::keep(Search search) {
  // New searches go to the back, so the front is the oldest.
  if (open_.size() >= open_limit) open_.erase(open_.begin());
  open_.push_back(std::move(search));
}

Search* Searches::find(std::uint32_t id) {
  const auto found = std::find_if(open_.begin(), open_.end(), [&](const Search& search) { return search.id == id; });
  // The pointer is into the vector: use it before the next keep(), end() or clear().
  return found != open_.end() ? &*found : nullptr;
}

void Searches::end(std::uint32_t id) {
  std::erase_if(open_, [&](const Search& search) { return search.id == id; });
}

}  // namespace corvina::platform
