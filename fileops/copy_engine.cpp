#include "fileops/copy_engine.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <span>

#include "errors/critical.h"
#include "errors/dos_call.h"
#include "errors/messages.h"
#include "fileops/copy_progress.h"
#include "fileops/overwrite_policy.h"
#include "listing/path_action.h"
#include "platform/machine.h"
#include "ui/primitives.h"

namespace corvina {

namespace {

using platform::Dos;

// The engine works in pieces of 8192 bytes; the host moves many of them at a time,
// by its own copy where it can, which is what makes a large copy as quick as the
// host's own tools.
constexpr std::size_t piece_bytes = 8192;
constexpr std::size_t pieces_per_call = 128;
constexpr std::size_t host_io_bytes = piece_bytes * pieces_per_call;

constexpr int skip_pause_ms = 1000;

enum class TransferKind { copy, move };

Dos& dos() { return platform::machine().dos; }

// Calls `clean_up` with the critical-error record and the runtime's last error kept,
// so that what the caller reports is the error that made it clean up.
template <typename CleanUp>
void quietly(CleanUp clean_up) {
  platform::Runtime& runtime = platform::machine().runtime;
  const int last_error = runtime.last_error();
  const int record = take_critical_error();
  clean_up();
  take_critical_error();
  restore_critical_record(record);
  runtime.set_last_error(last_error);
}

// The error of a failed write or close: the critical error recorded, else -1.
int write_result(int critical) { return critical != 0 ? critical : copy_write_failed; }

// The target from its creation on, written under a temporary name that takes the
// real one only at a close without error: given up on every way out (an exception
// included) unless finish() put it in place, and an old target stays as it was.
class PartialTarget {
 public:
  PartialTarget(const char* target, int source) : handle_(dos().create_whole(target, source)) {}
  ~PartialTarget() { discard(); }
  PartialTarget(const PartialTarget&) = delete;
  PartialTarget& operator=(const PartialTarget&) = delete;

  bool created() const { return handle_.is_open(); }
  int get() const { return handle_.get(); }

  // Closes it, with what was written on the disk first when `commit` is set; 0 when
  // it is complete and under its name, else the error, and it is gone.
  int finish(bool commit) {
    int result = 0;
    if (commit) {
      const auto [committed, critical] = critical_call([&] { return dos().commit(handle_.get()); });
      if (!committed) result = write_result(critical);
    }
    if (result != 0) {
      discard();
      return result;
    }
    // A close that fails has removed the file.
    const auto [closed, critical] = critical_call([&] { return handle_.close(); });
    if (!closed) return write_result(critical);
    return 0;
  }

  // Closes and removes what was written.
  void discard() {
    if (!handle_.is_open()) return;
    quietly([&] { dos().discard(handle_.release()); });
  }

 private:
  DosHandle handle_;
};

// Whether the target is the source's own host file, however the path reaches it;
// `missing` when the target was not found at all, with no critical error on the way:
// then it does not exist, and nothing else need ask.
bool onto_itself(const char* source, const char* target, bool& missing) {
  bool same = false;
  bool found = true;
  const auto [known, critical] = critical_call([&] { return dos().same_file(source, target, same, found); });
  missing = !found && critical == 0;
  return known && same;
}

// The data of the source copied to the target, in pieces; the progress shows while
// it runs for long.
struct DataResult {
  int result = 0;         // 0, a critical code, -1 or -2
  bool disk_full = false;
  bool stopped = false;   // Esc while the progress showed
};

// The host's own copy takes larger calls while they are quick: each call costs about
// as much as a megabyte of copying, so a large file moves in few calls. On a slow
// disk they shrink again, so that progress and Esc still come several times a second.
constexpr std::size_t most_host_call_bytes = std::size_t{256} << 20;
void pace_host_copy(Dos::CopyRun& run, std::size_t least, std::uint64_t took_ms) {
  std::size_t& bytes = run.host_call_bytes;
  if (bytes < least) bytes = least;
  if (took_ms < 20 && bytes < most_host_call_bytes) {
    bytes *= 2;
  } else if (took_ms > 80) {
    bytes = std::max(least, bytes / 2);
  }
}

DataResult copy_data(const LayoutColors& colors, const LayoutPos& pos, int from, int to, std::span<char> buffer) {
  const long long size = dos().seek(from, 0, platform::seek_end);
  dos().seek(from, 0, platform::seek_set);
  CopyProgress progress(colors, pos, size > 0 ? static_cast<std::uint64_t>(size) : 0);
  std::uint64_t done = 0;
  Dos::CopyRun run;
  for (;;) {
    const auto [moved, critical] = critical_call([&] { return dos().copy_data(from, to, buffer, run); });
    if (!moved) {
      if (critical != 0) return {critical, false};
      return {run.end == Dos::CopyEnd::read_failed ? copy_read_failed : copy_write_failed, false};
    }
    if (run.end == Dos::CopyEnd::disk_full) return {0, true};
    done += run.bytes;
    if (run.end == Dos::CopyEnd::source_end) return {0, false};
    progress.show(done);
    pace_host_copy(run, buffer.size(), progress.last_interval_ms());
    // "Esc to abort" holds inside a file long enough to show how far it is.
    if (progress.showing() && esc_key_waiting()) return {0, false, true};
  }
}

// A move within one host file system: the entry renamed, nothing copied. False when
// it has to be copied instead (another file system, a read-only source), and also
// when the rename is refused for a reason the copy meets again and reports as the
// copy does (a read-only target, a directory in its place).
bool rename_in_place(const char* source, const char* target) {
  return critical_call([&] { return dos().move_file(source, target, true); }).value;
}

// One file's copy or move, through every try at it.
struct Transfer {
  const LayoutColors& colors;
  const LayoutPos& pos;
  const char* source;
  const char* target;
  TransferKind kind;
  std::unique_ptr<char[]> buffer;  // made for the first data copied, kept for the tries after
};

// The file skipped: the source closed first, and the name shown for its second.
CopyResult skip_file(const Transfer& t, DosHandle& from) {
  from = DosHandle{};
  show_path_action(t.colors, t.pos, "Skipping: ", t.source, 4);
  platform::machine().runtime.delay(skip_pause_ms);
  return {0, false};
}

// The source's date as the host keeps it; its DOS date where that cannot be had.
void carry_date(int from, int to) {
  if (dos().carry_file_time(from, to)) return;
  std::uint16_t date = 0;
  std::uint16_t time = 0;
  if (dos().file_time(from, date, time)) dos().set_file_time(to, date, time);
}

// A full disk: the source closed and the target given up before the question; none
// when the user put in a new disk, for the whole file again.
std::optional<CopyResult> ask_at_disk_full(const Transfer& t, DosHandle& from, PartialTarget& to) {
  from = DosHandle{};
  to.discard();
  const int key = message_dialog(msg_disk_full, t.colors.popup_frame_color, t.colors.popup_text_color,
                                 respond_continue_abort);
  if (key == 'A') return CopyResult{copy_abandoned, true};
  return std::nullopt;
}

// The target written from the open source, dated and put in place; none as for
// ask_at_disk_full().
std::optional<CopyResult> write_target(Transfer& t, DosHandle& from) {
  PartialTarget to(t.target, from.get());
  if (!to.created()) return CopyResult{copy_target_failed, true};
  // Best effort: the copy is complete without them.
  quietly([&] { dos().copy_execute_bits(from.get(), to.get()); });
  if (!t.buffer) t.buffer = std::make_unique_for_overwrite<char[]>(host_io_bytes);
  const DataResult data = copy_data(t.colors, t.pos, from.get(), to.get(), {t.buffer.get(), host_io_bytes});
  if (data.disk_full) return ask_at_disk_full(t, from, to);
  if (data.stopped) return CopyResult{copy_stopped, true};
  if (data.result != 0) return CopyResult{data.result, true};
  carry_date(from.get(), to.get());
  return CopyResult{to.finish(t.kind == TransferKind::move), true};
}

// One try at the file, from opening its source; none as for ask_at_disk_full().
std::optional<CopyResult> try_transfer(Transfer& t) {
  show_path_action(t.colors, t.pos, "Copying:  ", t.source, 4);
  DosHandle from = DosHandle::open(t.source, platform::open_read);
  if (!from.is_open()) return CopyResult{copy_source_failed};
  // Before anything is opened for writing: a copy onto itself would truncate it.
  bool missing = false;
  if (onto_itself(t.source, t.target, missing)) return CopyResult{copy_onto_itself};

  const TargetStep step = missing ? TargetStep::write : overwrite_policy(t.colors, from.get(), t.target);
  if (step == TargetStep::fail) return CopyResult{copy_target_failed};
  if (step == TargetStep::skip) return skip_file(t, from);
  if (t.kind == TransferKind::move && rename_in_place(t.source, t.target)) return CopyResult{0, true, true};
  return write_target(t, from);
}

CopyResult transfer(const LayoutColors& colors, const LayoutPos& pos, const char* source, const char* target,
                    TransferKind kind) {
  Transfer t{colors, pos, source, target, kind, {}};
  for (;;) {
    if (const std::optional<CopyResult> done = try_transfer(t)) return *done;
  }
}

}  // namespace

CopyResult copy_file(const LayoutColors& colors, const LayoutPos& pos, const char* source, const char* target) {
  return transfer(colors, pos, source, target, TransferKind::copy);
}

CopyResult move_file_to(const LayoutColors& colors, const LayoutPos& pos, const char* source,
                         const char* target) {
  return transfer(colors, pos, source, target, TransferKind::move);
}

}  // namespace corvina
