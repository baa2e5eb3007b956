#pragma once
// BIOS keyboard services (interrupt 16h) over a KeySource: the type-ahead queue,
// the key read, the key-waiting test and the shift state of the last key read.
#include <cstdint>
#include <deque>

#include "platform/host_parts.h"

namespace corvina::platform {

class Keyboard {
 public:
  explicit Keyboard(KeySource& source) : source_(source) {}

  std::uint16_t read_key();      // 16h/00h: waits; scan << 8 | character
  bool key_waiting();            // 16h/01h: a key is in the type-ahead queue
  void discard_waiting();        // drops every key already waiting
  std::uint8_t shift_state() const { return shift_; }  // 16h/02h, of the last key read

 private:
  KeySource& source_;
  std::deque<Key> queue_;
  std::uint8_t shift_ = 0;
};

}  // namespace corvina::platform
