#pragma once
// BIOS keyboard services (interrupt 16h) over a KeySource: the type-ahead queue,
// the key read, the key-waiting test and the shift state of the last key read.
//
// Keys typed ahead are the keys already waiting when a question or a typed line
// opens; the question drops them (discard_waiting). Keys that arrive while a typed
// line is open are typed, however many come at once: a fast typist over a slow link,
// an input method or a multiplexer hands over several keys in one read.
//
// Pasted text (keys marked pasted) reaches only a typed line: while a TypedLine
// is open its characters are read as if typed and outlive the discarding of keys
// typed ahead, since a paste is one action of the user; at any other time a paste is
// ignored.
#include <cstdint>
#include <deque>
#include <functional>

#include "platform/host_api/host_parts.h"

namespace corvina::platform {

class Keyboard {
 public:
  explicit Keyboard(KeySource& source) : source_(source) {}

  std::uint16_t read_key();      // 16h/00h: waits; scan << 8 | character
  bool key_waiting();            // 16h/01h: a key is in the type-ahead queue
  void discard_waiting();        // drops every key already waiting (not a paste into a typed line)
  std::uint8_t shift_state() const { return shift_; }  // 16h/02h, of the last key read
  // The Unicode character of the last key read when it is not ASCII (its BIOS code
  // holds only the PC's form of it, or ■); 0 for every other key.
  char32_t typed_text() const { return text_; }
  // Work nobody waits for, done once before the next key is taken: when no key is
  // waiting, after the screen is brought up to date. A later call replaces it.
  void when_idle(std::function<void()> work) { idle_work_ = std::move(work); }

 private:
  friend class TypedLine;
  void collect();  // the source's waiting keys into the queue, without an unwanted paste
  void run_idle_work();

  KeySource& source_;
  std::deque<Key> queue_;
  std::uint8_t shift_ = 0;
  char32_t text_ = 0;
  bool paste_open_ = false;
  std::function<void()> idle_work_;
};

// A typed line, for as long as it lives. Opening it drops the keys already
// waiting, a paste made before it among them: they were typed ahead. From then on
// every key that arrives is the line's, in order, and so is pasted text (a question
// opened from the line, such as its help, still drops what is waiting then).
class TypedLine {
 public:
  explicit TypedLine(Keyboard& keyboard);
  ~TypedLine();
  TypedLine(const TypedLine&) = delete;
  TypedLine& operator=(const TypedLine&) = delete;

 private:
  Keyboard& keyboard_;
  bool was_open_;
};

}  // namespace corvina::platform
