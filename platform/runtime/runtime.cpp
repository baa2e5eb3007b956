// The runtime services over the machine's host parts: the far heap with its limit,
// the printer stream, the command runner, the standard streams, time and sound.
#include "platform/runtime/runtime.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <unordered_map>


namespace corvina::platform {

struct Runtime::State {
  std::unordered_map<void*, std::size_t> blocks;  // far blocks in use and their sizes
  std::size_t in_use = 0;
  std::size_t limit = 0;  // 0: no limit
  bool printer_job = false;
  bool printer_failed = false;  // a write failed; reported by the next status read
};

Runtime::Runtime(HostParts& host, Dos& dos, int& last_error)
    : host_(host), dos_(dos), state_(std::make_unique<State>()), last_error_(last_error) {}

Runtime::~Runtime() {
  for (const auto& [block, size] : state_->blocks) std::free(block);
  if (state_->printer_job) host_.printer.abandon();
}

void* Runtime::far_alloc(std::size_t bytes) {
  State& s = *state_;
  if (s.limit != 0 && (bytes > s.limit || s.in_use > s.limit - bytes)) {
    last_error_ = dos_insufficient_memory;
    return nullptr;
  }
  void* block = std::malloc(bytes != 0 ? bytes : 1);
  if (block == nullptr) {
    last_error_ = dos_insufficient_memory;
    return nullptr;
  }
  s.blocks.emplace(block, bytes);
  s.in_use += bytes;
  return block;
}

void Runtime::far_free(void* block) {
  if (block == nullptr) return;
  const auto it = state_->blocks.find(block);
  // A block the far heap never gave out, or gave back already, is left alone
  // rather than corrupting the host's heap.
  if (it == state_->blocks.end()) return;
  state_->in_use -= it->second;
  state_->blocks.erase(it);
  std::free(block);
}

void Runtime::far_release_tail(void* block, std::size_t from) {
  const auto it = state_->blocks.find(block);
  if (it == state_->blocks.end() || from >= it->second) return;
  // Whole pages strictly inside the block only: the heap's own bookkeeping lies
  // outside it.
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<std::uintptr_t>(block) + from;
  const auto end = reinterpret_cast<std::uintptr_t>(block) + it->second;
  const std::uintptr_t first = (start + page - 1) / page * page;
  const std::uintptr_t last = end / page * page;
  if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
}

void Runtime::set_far_heap_limit(std::size_t bytes) { state_->limit = bytes; }

std::size_t Runtime::far_heap_in_use() const { return state_->in_use; }

bool Runtime::printer_open() {
  if (state_->printer_job) return true;
  if (state_->printer_failed) return false;
  state_->printer_job = host_.printer.open();
  return state_->printer_job;
}

long long Runtime::printer_offer(std::string_view bytes) {
  // The standard printer stream is always there: an offer outside a job starts one.
  if (!printer_open()) {
    last_error_ = dos_write_fault;
    return -1;
  }
  const long long taken = host_.printer.offer(bytes);
  // What follows would land in a new job with a gap before it, or be lost.
  if (taken < 0) printer_abandon(true);
  return taken;
}

PrintJobEnd Runtime::printer_finish() {
  if (!state_->printer_job) return state_->printer_failed ? PrintJobEnd::failed : PrintJobEnd::done;
  const PrintJobEnd end = host_.printer.finish();
  if (end == PrintJobEnd::running) return end;
  state_->printer_job = false;
  if (end == PrintJobEnd::failed) {
    last_error_ = dos_write_fault;
    state_->printer_failed = true;
  }
  return end;
}

void Runtime::printer_abandon(bool failed) {
  if (state_->printer_job) host_.printer.abandon();
  state_->printer_job = false;
  if (failed) {
    last_error_ = dos_write_fault;
    state_->printer_failed = true;
  }
}

void Runtime::printer_forget_failure() { state_->printer_failed = false; }

void Runtime::printer_wait(int ms) {
  host_.keys.show_screen();
  host_.printer.wait(ms);
}

std::uint8_t Runtime::printer_status() {
  constexpr std::uint8_t failed = 0x09;  // time-out and I/O error: not ready
  if (state_->printer_failed) {
    state_->printer_failed = false;
    return failed;
  }
  return host_.printer.status();
}

std::uint64_t Runtime::milliseconds() { return host_.clock.milliseconds(); }

int Runtime::run_command(std::string_view line) {
  Dos& dos = dos_;
  const std::string start_dir = dos.host_current_directory();
  const CommandOutcome outcome = host_.shell.run(line, start_dir);
  if (!outcome.started) {
    last_error_ = outcome.dos_error != 0 ? outcome.dos_error : dos_file_not_found;
    return -1;
  }
  // Only a directory the command moved to is entered: entering the start directory
  // again could show it on another drive than the one the user was on.
  if (!outcome.final_dir.empty() && outcome.final_dir != start_dir) {
    dos.enter_host_directory(outcome.final_dir);
  }
  return 0;
}

void Runtime::write_stdout(std::string_view text) { host_.tty.write_out(text); }

void Runtime::write_stderr(std::string_view text) { host_.tty.write_err(text); }

std::tm Runtime::local_time() { return host_.clock.local_now(); }

void Runtime::delay(int ms) {
  // What the program shows for the pause is on the terminal for the pause.
  host_.keys.show_screen();
  host_.clock.sleep_ms(ms);
}

void Runtime::sound(int hertz) { host_.speaker.sound(hertz); }

void Runtime::nosound() { host_.speaker.nosound(); }

void Runtime::exit_program(int status) { throw ProgramExit{status}; }

}  // namespace corvina::platform
