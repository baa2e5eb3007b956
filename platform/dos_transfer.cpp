// The host side of the copy engine: the data of a copy moved in large pieces (by the
// host's own copy where it has one), and the execute bits a copy keeps.
#include <utility>

#include "platform/dos.h"
#include "platform/dos_state.h"

namespace corvina::platform {

bool Dos::copy_data(int from, int to, std::span<char> buffer, CopyRun& run) {
  State& s = *state_;
  run.bytes = 0;
  run.end = CopyEnd::more;
  HandleState* in = s.handle(from);
  HandleState* out = s.handle(to);
  if (in == nullptr || out == nullptr) return s.fail(dos_invalid_handle);
  if (!in->readable || !out->writable) return s.fail(dos_access_denied);
  // An error that ended an earlier write after part of its bytes was stored.
  if (s.take_pending_error(*out) != 0) {
    run.end = CopyEnd::write_failed;
    return false;
  }
  out->written = true;

  // The host's own copy: the data never passes through the program.
  std::size_t moved = 0;
  while (!run.by_reads && moved < buffer.size()) {
    const long long n = s.fs.copy_range(in->fd, out->fd, buffer.size() - moved);
    if (n == 0) {
      run.bytes = moved;
      run.end = CopyEnd::source_end;
      return true;
    }
    if (no_room(n)) {
      run.bytes = moved;
      run.end = CopyEnd::disk_full;
      return true;
    }
    // Not for these files, or an error that does not say which side failed: reads
    // and writes go on from where it stopped, and meet the error again on its side.
    if (n < 0) run.by_reads = true;
    if (n > 0) moved += static_cast<std::size_t>(n);
  }
  if (moved == buffer.size()) {
    run.bytes = moved;
    return true;
  }

  const std::span<char> rest = buffer.subspan(moved);
  std::size_t got = 0;
  while (got < rest.size()) {
    const HostResult n =
        s.host(in->drive, {false, false}, [&] { return s.fs.read(in->fd, rest.data() + got, rest.size() - got); });
    if (n.failed()) {
      run.bytes = moved;
      run.end = CopyEnd::read_failed;
      return s.fail(n.error(true));
    }
    if (n.value == 0) break;
    got += static_cast<std::size_t>(n.value);
  }

  const long long put = s.store(*out, rest.data(), got);
  if (put < 0) {
    run.bytes = moved;
    run.end = CopyEnd::write_failed;
    return false;
  }
  run.bytes = moved + static_cast<std::size_t>(put);
  // An error after part of the piece was stored (the handler has heard of it) fails
  // the copy now, with what it stored.
  if (out->pending_error != 0) {
    run.end = CopyEnd::write_failed;
    const int code = std::exchange(out->pending_error, 0);
    return s.fail(code);
  }
  if (static_cast<std::size_t>(put) < got) {
    run.end = CopyEnd::disk_full;
    return true;
  }
  run.end = got < rest.size() ? CopyEnd::source_end : CopyEnd::more;
  return true;
}

bool Dos::copy_execute_bits(int from, int to) {
  State& s = *state_;
  HandleState* in = s.handle(from);
  HandleState* out = s.handle(to);
  if (in == nullptr || out == nullptr) return s.fail(dos_invalid_handle);
  if (!out->writable || !out->changeable) return s.fail(dos_access_denied);
  struct stat source;
  struct stat target;
  if (s.fs.fstat(in->fd, source) != 0 || s.fs.fstat(out->fd, target) != 0) return s.fail(dos_access_denied);
  // Each class that may read the copy may run it where it may run the source: the
  // mask the new file was created under (its read bits) holds for the execute bits.
  const mode_t readers = (target.st_mode & 0444) >> 2;
  const mode_t mode = (target.st_mode & 07777 & ~mode_t{0111}) | (source.st_mode & 0111 & readers);
  if (mode == (target.st_mode & 07777)) return true;
  const HostResult set = s.host(out->drive, for_change, [&] { return s.fs.fchmod(out->fd, mode); });
  if (set.failed()) return s.fail(set.error(true));
  return true;
}

}  // namespace corvina::platform
