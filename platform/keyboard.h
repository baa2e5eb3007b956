#pragma once
// BIOS keyboard services (interrupt 16h) over a KeySource: the type-ahead queue,
// the key read, the key-waiting test and the shift state of the last key read.
//
// Pasted text (keys marked pasted) reaches only a typed line: while a PasteTarget
// is open its characters are read as if typed and outlive the discarding of keys
// typed ahead, since a paste is one action of the user; at any other time a paste is
// ignored.
#include <cstdint>
#include <deque>

#include "platform/host_parts.h"

namespace corvina::platform {

class Keyboard {
 public:
  explicit Keyboard(KeySource& source) : source_(source) {}

  std::uint16_t read_key();      // 16h/00h: waits; scan << 8 | character
  bool key_waiting();            // 16h/01h: a key is in the type-ahead queue
  void discard_waiting();        // drops every key already waiting (not a paste into a typed line)
  std::uint8_t shift_state() const { return shift_; }  // 16h/02h, of the last key read

 private:
  friend class PasteTarget;
  void collect();  // the source's waiting keys into the queue, without an unwanted paste

  KeySource& source_;
  std::deque<Key> queue_;
  std::uint8_t shift_ = 0;
  bool paste_open_ = false;
};

// A typed line that takes pasted text, for as long as it lives. A paste made
// before it opened is dropped with the keys typed ahead.
class PasteTarget {
 public:
  explicit PasteTarget(Keyboard& keyboard);
  ~PasteTarget();
  PasteTarget(const PasteTarget&) = delete;
  PasteTarget& operator=(const PasteTarget&) = delete;

 private:
  Keyboard& keyboard_;
  bool was_open_;
};

}  // namespace corvina::platform
