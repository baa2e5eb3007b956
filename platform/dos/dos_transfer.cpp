// The host side of the copy engine: the data of a copy moved in large pieces (by the
// host's own copy where it has one), and the execute bits a copy keeps.
#include <unistd.h>

#include <algorithm>
#include <utility>

#include "platform/dos/dos.h"
#include "platform/dos/dos_state.h"

namespace corvina::platform {

namespace {

// Where the source's next data starts at or after `position`, and where that data
// ends: false when the host cannot tell (all of the file is then data), `at_end`
// when only a hole follows.
struct Extent {
  long long start = 0;
  long long end = 0;
  bool at_end = false;
};
bool next_extent(HostFs& fs, int fd, long long position, Extent& out) {
  // Both searches move the position of `fd`.
  const long long data = fs.seek(fd, position, SEEK_DATA);
  if (data == -ENXIO) {
    out.at_end = true;
    return true;
  }
  if (data < 0) return false;
  const long long hole = fs.seek(fd, data, SEEK_HOLE);
  if (hole < data) return false;
  out = {data, hole, false};
  return true;
}

}  // namespace

bool Dos::copy_data(int from, int to, std::span<char> buffer, CopyRun& run) {
  State& s = *state_;
  if (run.dense) run.position += static_cast<long long>(run.bytes);
  run.bytes = 0;
  run.end = CopyEnd::more;
  HandleState* in = s.handles.find(from);
  HandleState* out = s.handles.find(to);
  if (in == nullptr || out == nullptr) return s.fail(dos_invalid_handle);
  if (!in->readable || !out->writable) return s.fail(dos_access_denied);
  // An error that ended an earlier write after part of its bytes was stored.
  if (s.take_pending_error(*out) != 0) {
    run.end = CopyEnd::write_failed;
    return false;
  }
  out->written = true;

  // Past the data extent copied so far: a hole is passed over on both sides, so the
  // target gets the same hole; a hole at the end is the target's length.
  std::size_t limit = run.by_reads ? buffer.size() : std::max(buffer.size(), run.host_call_bytes);
  std::uint64_t passed = 0;
  if (!run.looked && !run.no_extents) {
    // A source with blocks for all of its length has no hole to look for: most files
    // are such, and each is one extent to its length, which spares a small file the
    // searches and the seeks back.
    run.looked = true;
    struct stat st;
    if (s.fs.fstat(in->fd, st) == 0 && S_ISREG(st.st_mode) &&
        static_cast<long long>(st.st_blocks) * 512 >= static_cast<long long>(st.st_size)) {
      const long long position = s.fs.seek(in->fd, 0, SEEK_CUR);
      if (position >= 0) {
        run.dense = true;
        run.position = position;
        run.data_end = st.st_size;
      }
    }
  }
  if (run.dense) {
    if (run.position >= run.data_end) {
      // The end of the length it had, unless it has grown since.
      struct stat st;
      if (s.fs.fstat(in->fd, st) != 0 || st.st_size <= run.position) {
        run.end = CopyEnd::source_end;
        return true;
      }
      run.data_end = st.st_size;
    }
    const long long left = run.data_end - run.position;
    if (static_cast<unsigned long long>(left) < limit) limit = static_cast<std::size_t>(left);
  } else if (!run.no_extents) {
    const long long position = s.fs.seek(in->fd, 0, SEEK_CUR);
    Extent extent;
    if (position < 0) {
      run.no_extents = true;
    } else if (position >= run.data_end) {
      if (!next_extent(s.fs, in->fd, position, extent)) {
        run.no_extents = true;
        s.fs.seek(in->fd, position, SEEK_SET);
      } else if (extent.at_end) {
        struct stat st;
        if (s.fs.fstat(in->fd, st) != 0) {
          run.no_extents = true;
          s.fs.seek(in->fd, position, SEEK_SET);
        } else {
          const long long size = st.st_size;
          if (size > position) {
            const HostResult cut = s.host(out->drive, for_change, [&] { return s.fs.ftruncate(out->fd, size); });
            if (cut.failed() && no_room(cut.value)) {
              run.end = CopyEnd::disk_full;
              return true;
            }
            if (cut.failed()) {
              run.end = CopyEnd::write_failed;
              return s.fail(cut.error(true));
            }
            s.fs.seek(in->fd, size, SEEK_SET);
            s.fs.seek(out->fd, size, SEEK_SET);
            run.bytes = static_cast<std::uint64_t>(size - position);
          }
          run.end = CopyEnd::source_end;
          return true;
        }
      } else {
        // The search moved the source's position: it goes to the data, and so does
        // the target's past a hole.
        if (s.fs.seek(in->fd, extent.start, SEEK_SET) != extent.start ||
            (extent.start > position && s.fs.seek(out->fd, extent.start, SEEK_SET) != extent.start)) {
          run.end = CopyEnd::write_failed;
          return s.fail(dos_seek_error);
        }
        passed = static_cast<std::uint64_t>(extent.start - position);
        run.data_end = extent.end;
      }
    }
    if (!run.no_extents) {
      const long long left = run.data_end - (position + static_cast<long long>(passed));
      if (left > 0 && static_cast<unsigned long long>(left) < limit) limit = static_cast<std::size_t>(left);
    }
  }

  // The host's own copy: the data never passes through the program.
  std::size_t moved = 0;
  while (!run.by_reads && moved < limit) {
    const long long n = s.fs.copy_range(in->fd, out->fd, limit - moved);
    if (n == 0) {
      run.bytes = passed + moved;
      run.end = CopyEnd::source_end;
      return true;
    }
    if (no_room(n)) {
      run.bytes = passed + moved;
      run.end = CopyEnd::disk_full;
      return true;
    }
    // Not for these files, or an error that does not say which side failed: reads
    // and writes go on from where it stopped, and meet the error again on its side.
    if (n < 0) run.by_reads = true;
    if (n > 0) moved += static_cast<std::size_t>(n);
  }
  if (moved == limit) {
    run.bytes = passed + moved;
    return true;
  }

  const std::span<char> rest = buffer.first(std::min(buffer.size(), limit - moved));
  std::size_t got = 0;
  while (got < rest.size()) {
    const HostResult n =
        s.host(in->drive, {false, false}, [&] { return s.fs.read(in->fd, rest.data() + got, rest.size() - got); });
    if (n.failed()) {
      run.bytes = passed + moved;
      run.end = CopyEnd::read_failed;
      return s.fail(n.error(true));
    }
    if (n.value == 0) break;
    got += static_cast<std::size_t>(n.value);
  }

  const long long put = s.store(*out, rest.data(), got);
  if (put < 0) {
    run.bytes = passed + moved;
    run.end = CopyEnd::write_failed;
    return false;
  }
  run.bytes = passed + moved + static_cast<std::size_t>(put);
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
  HandleState* in = s.handles.find(from);
  HandleState* out = s.handles.find(to);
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
