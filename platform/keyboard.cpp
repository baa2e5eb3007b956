/*
 * Hands out queued keys first and blocks on the source only when none are queued.
 */
#include "platform/keyboard.h"

namespace corvina::platform {

std::uint16_t Keyboard::read_key() {
  Key key;
  if (!queue_.empty()) {
    key = queue_.front();
    queue_.pop_front();
  } else {
    key = source_.wait_key();
  }
  shift_ = key.shift;
  return key.code;
}

bool Keyboard::key_waiting() {
  source_.collect_waiting(queue_);
  return !queue_.empty();
}

void Keyboard::discard_waiting() {
  // Keys still held by the source would otherwise survive the clear.
  source_.collect_waiting(queue_);
  queue_.clear();
}

}  // namespace corvina::platform
