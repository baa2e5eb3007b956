/*
 * Delivers keys from a queue that the source fills, and waits on the source when the queue is
 * empty. Pasted keys pass only while a TypedLine holds paste_open_ set. Pending idle work runs
 * before a read takes its key.
 */
#include "platform/bios/keyboard.h"

#include <algorithm>
#include <utility>

namespace corvina::platform {

void Keyboard::collect() {
  source_.collect_waiting(queue_);
  if (!paste_open_) std::erase_if(queue_, [](const Key& k) { return k.pasted; });
}

void Keyboard::run_idle_work() {
  if (!idle_work_) return;
  // The member is emptied before the call, so work that calls when_idle keeps its new job and work
  // that reads a key does not start itself again.
  const std::function<void()> work = std::exchange(idle_work_, nullptr);
  if (queue_.empty()) source_.show_screen();
  work();
}

std::uint16_t Keyboard::read_key() {
  run_idle_work();
  for (;;) {
    Key key;
    if (!queue_.empty()) {
      key = queue_.front();
      queue_.pop_front();
    } else {
      key = source_.wait_key();
    }
    if (key.pasted && !paste_open_) continue;
    shift_ = key.shift;
    text_ = key.text;
    return key.code;
  }
}

bool Keyboard::key_waiting() {
  collect();
  return !queue_.empty();
}

void Keyboard::discard_waiting() {
  collect();
  // In the middle of a paste nobody is answering a question: the screen is shown
  // once the paste is in.
  if (std::none_of(queue_.begin(), queue_.end(), [](const Key& k) { return k.pasted; })) {
    source_.show_screen();
    collect();
  }
  std::erase_if(queue_, [](const Key& k) { return !k.pasted; });
}

// Discarding runs while paste_open_ is still false, so collect drops an earlier paste too; a line
// opened inside another skips it.
TypedLine::TypedLine(Keyboard& keyboard) : keyboard_(keyboard), was_open_(keyboard.paste_open_) {
  if (!was_open_) keyboard_.discard_waiting();
  keyboard_.paste_open_ = true;
}

TypedLine::~TypedLine() {
  keyboard_.paste_open_ = was_open_;
  if (!was_open_) std::erase_if(keyboard_.queue_, [](const Key& k) { return k.pasted; });
}

}  // namespace corvina::platform
