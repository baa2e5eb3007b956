/*
 * Plays a test's script to the program and stands in for its printer and command shell. Keys and
 * actions share one queue: collect_waiting takes typed-ahead keys from its front, while wait_key
 * runs the actions there and then delivers one key. A print job goes from open through offer to
 * finish, which is asked again while it answers running; abandon drops the job instead.
 */
#include "platform/sim/sim_parts.h"

#include "platform/bios/key_decoder.h"
#include "platform/bios/key_table.h"

namespace corvina::platform::sim {

namespace {

// The BIOS code and shift state of one typed character, as the keyboard gives it.
Key key_for_typed(std::uint8_t c) {
  const char* name = nullptr;
  switch (c) {
    case '\r': name = "Enter"; break;
    case '\t': name = "Tab"; break;
    case '\b': name = "Backspace"; break;
    case 0x1B: name = "Esc"; break;
    default: break;
  }
  if (name != nullptr) return key_press(name);
  if (c >= 0x20 && c < 0x7F) {
    const CharKey k = key_for_char(static_cast<char>(c));
    const std::uint8_t shift = k.shifted ? shift_left : 0;
    return {bios_code(*k.row, shift), shift};
  }
  return {c, 0};  // typed on the numeric pad with Alt: no scan code
}

}  // namespace

void ScriptKeys::push(std::uint16_t code, std::uint8_t shift, bool typed_ahead) {
  script_.push_back({{code, shift}, typed_ahead, {}});
}

void ScriptKeys::push_text(std::string_view text) {
  for (const char c : text) script_.push_back({key_for_typed(static_cast<std::uint8_t>(c)), false, {}});
}

void ScriptKeys::push_action(std::function<void()> action) {
  script_.push_back({{}, false, std::move(action)});
}

void ScriptKeys::push_paste(std::string_view text, bool already_waiting) {
  KeyDecoder decoder;
  decoder.feed("\x1b[200~");
  decoder.feed(text);
  decoder.feed("\x1b[201~");
  // Unless already_waiting is set, the first key is left for wait_key: pasting "ab" queues a as an
  // ordinary key and b as typed ahead.
  bool first = !already_waiting;
  while (auto key = decoder.next()) {
    script_.push_back({*key, !first, {}});
    first = false;
  }
}

void ScriptKeys::push_burst(std::string_view bytes) {
  KeyDecoder decoder;
  decoder.feed(bytes);
  bool first = true;
  while (auto key = decoder.next(true)) {
    script_.push_back({*key, !first, {}});
    first = false;
  }
}

void ScriptKeys::collect_waiting(std::deque<Key>& queue) {
  // An action or an ordinary key at the front ends the collection, so typed-ahead keys behind it
  // stay hidden until wait_key has taken it.
  while (!script_.empty() && script_.front().typed_ahead) {
    queue.push_back(script_.front().key);
    script_.pop_front();
  }
}

Key ScriptKeys::wait_key() {
  ++waits_;
  while (!script_.empty() && script_.front().action) {
    // Taken out of the queue before it runs, so the action may itself push to the script.
    const std::function<void()> action = std::move(script_.front().action);
    script_.pop_front();
    action();
  }
  if (script_.empty()) throw ScriptExhausted();
  const Key key = script_.front().key;
  script_.pop_front();
  return key;
}

VirtualClock::VirtualClock() {
  // Monday 15 January 2024, 12:00:00.
  now.tm_year = 124;
  // Months and days of the year count from 0, weekdays from Sunday as 0.
  now.tm_mon = 0;
  now.tm_mday = 15;
  now.tm_hour = 12;
  now.tm_wday = 1;
  now.tm_yday = 14;
  now.tm_isdst = 0;
}

bool SimPrinter::open() {
  if (refuse_open) return false;
  ++jobs;
  job_open = true;
  ending_ = false;
  return true;
}

long long SimPrinter::offer(std::string_view bytes) {
  if (!job_open || ending_) return -1;
  // Runs before the limits are looked at, so the hook can stall or fail this very offer.
  if (on_write) on_write(bytes);
  if (stalled) return 0;
  if (takes_at_most != 0 && bytes.size() > takes_at_most) bytes = bytes.substr(0, takes_at_most);
  // With fail_after at 5, an offer of 3 bytes leaves 2; a following offer of 4 prints 2 bytes and
  // fails, and the 0 left makes later non-empty offers fail too.
  if (fail_after >= 0 && static_cast<long long>(bytes.size()) > fail_after) {
    output += bytes.substr(0, static_cast<std::size_t>(fail_after));
    fail_after = 0;
    return -1;
  }
  if (fail_after >= 0) fail_after -= static_cast<long long>(bytes.size());
  output += bytes;
  return static_cast<long long>(bytes.size());
}

PrintJobEnd SimPrinter::finish() {
  if (!job_open) return PrintJobEnd::done;
  const std::uint64_t now = clock != nullptr ? clock->milliseconds() : 0;
  // The first call fixes the end time and closes the job to further offers: at 1000 with
  // runs_on_ms 200, calls answer running until the clock reads 1200.
  if (!ending_) {
    ending_ = true;
    ends_at_ = now + static_cast<std::uint64_t>(runs_on_ms);
  }
  if (now < ends_at_) return PrintJobEnd::running;
  job_open = false;
  ending_ = false;
  if (!job_succeeds) return PrintJobEnd::failed;
  ++taken;
  return PrintJobEnd::done;
}

void SimPrinter::abandon() {
  if (!job_open) return;
  job_open = false;
  ending_ = false;
  ++abandoned;
}

void SimPrinter::wait(int ms) {
  if (clock != nullptr) clock->sleep_ms(ms);
}

CommandOutcome SimShell::run(std::string_view line, const std::string& cwd) {
  lines.emplace_back(line);
  if (behaviour) return behaviour(line, cwd);
  CommandOutcome outcome;
  outcome.started = true;
  outcome.final_dir = cwd;
  return outcome;
}

}  // namespace corvina::platform::sim
