// The host side of the copy engine: the data of a copy moved in large pieces (by the
// host's own copy where it has one), and the execute bits a copy keeps.
#include <unistd.h>

#include <algorithm>
#include <optional>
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

// One call's piece of a copy: its two files, how far it may go, and how much of it
// was a hole passed over or data moved by the host's own copy.
struct Dos::State::CopyPiece {
  HandleState& in;
  HandleState& out;
  CopyRun& run;
  std::size_t limit = 0;     // the most bytes of data this call moves
  std::uint64_t passed = 0;  // of a hole before the data, passed over on both sides
  std::size_t moved = 0;     // by the host's own copy
};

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
  State::CopyPiece piece{*in, *out, run, run.by_reads ? buffer.size() : std::max(buffer.size(), run.host_call_bytes)};
  if (!run.looked && !run.no_extents) s.weigh_source_blocks(*in, run);
  std::optional<bool> ended;
  if (run.dense) {
    ended = s.dense_piece(piece);
  } else if (!run.no_extents) {
    ended = s.sparse_piece(piece);
  }
  if (!ended) ended = s.copy_by_host(piece);
  if (ended) return *ended;
  return s.copy_by_reads(piece, buffer);
}

// A source with blocks for all of its length has no hole to look for: most files are
// such, and each is one extent to its length, which spares a small file the searches
// and the seeks back.
void Dos::State::weigh_source_blocks(const HandleState& in, CopyRun& run) {
  run.looked = true;
  struct stat st;
  if (fs.fstat(in.fd, st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<long long>(st.st_blocks) * 512 < static_cast<long long>(st.st_size)) {
    return;
  }
  const long long position = fs.seek(in.fd, 0, SEEK_CUR);
  if (position < 0) return;
  run.dense = true;
  run.position = position;
  run.data_end = st.st_size;
}

std::optional<bool> Dos::State::dense_piece(CopyPiece& p) {
  CopyRun& run = p.run;
  if (run.position >= run.data_end) {
    // The end of the length it had, unless it has grown since.
    struct stat st;
    if (fs.fstat(p.in.fd, st) != 0 || st.st_size <= run.position) {
      run.end = CopyEnd::source_end;
      return true;
    }
    run.data_end = st.st_size;
  }
  const long long left = run.data_end - run.position;
  if (static_cast<unsigned long long>(left) < p.limit) p.limit = static_cast<std::size_t>(left);
  return std::nullopt;
}

std::optional<bool> Dos::State::sparse_piece(CopyPiece& p) {
  CopyRun& run = p.run;
  const long long position = fs.seek(p.in.fd, 0, SEEK_CUR);
  if (position < 0) {
    run.no_extents = true;
    return std::nullopt;
  }
  if (position >= run.data_end) {
    const std::optional<bool> ended = next_data(p, position);
    if (ended) return ended;
  }
  if (!run.no_extents) {
    const long long left = run.data_end - (position + static_cast<long long>(p.passed));
    if (left > 0 && static_cast<unsigned long long>(left) < p.limit) p.limit = static_cast<std::size_t>(left);
  }
  return std::nullopt;
}

std::optional<bool> Dos::State::next_data(CopyPiece& p, long long position) {
  CopyRun& run = p.run;
  Extent extent;
  if (!next_extent(fs, p.in.fd, position, extent)) {
    run.no_extents = true;
    fs.seek(p.in.fd, position, SEEK_SET);
    return std::nullopt;
  }
  if (extent.at_end) return hole_at_end(p, position);
  // The search moved the source's position: it goes to the data, and so does the
  // target's past a hole.
  if (fs.seek(p.in.fd, extent.start, SEEK_SET) != extent.start ||
      (extent.start > position && fs.seek(p.out.fd, extent.start, SEEK_SET) != extent.start)) {
    run.end = CopyEnd::write_failed;
    return fail(dos_seek_error);
  }
  p.passed = static_cast<std::uint64_t>(extent.start - position);
  run.data_end = extent.end;
  return std::nullopt;
}

std::optional<bool> Dos::State::hole_at_end(CopyPiece& p, long long position) {
  CopyRun& run = p.run;
  struct stat st;
  if (fs.fstat(p.in.fd, st) != 0) {
    run.no_extents = true;
    fs.seek(p.in.fd, position, SEEK_SET);
    return std::nullopt;
  }
  const long long size = st.st_size;
  if (size > position) {
    const HostResult cut = host(p.out.drive, for_change, [&] { return fs.ftruncate(p.out.fd, size); });
    if (cut.failed() && no_room(cut.value)) {
      run.end = CopyEnd::disk_full;
      return true;
    }
    if (cut.failed()) {
      run.end = CopyEnd::write_failed;
      return fail(cut.error(true));
    }
    fs.seek(p.in.fd, size, SEEK_SET);
    fs.seek(p.out.fd, size, SEEK_SET);
    run.bytes = static_cast<std::uint64_t>(size - position);
  }
  run.end = CopyEnd::source_end;
  return true;
}

// The host's own copy: the data never passes through the program.
std::optional<bool> Dos::State::copy_by_host(CopyPiece& p) {
  CopyRun& run = p.run;
  while (!run.by_reads && p.moved < p.limit) {
    const long long n = fs.copy_range(p.in.fd, p.out.fd, p.limit - p.moved);
    if (n == 0) {
      run.bytes = p.passed + p.moved;
      run.end = CopyEnd::source_end;
      return true;
    }
    if (no_room(n)) {
      run.bytes = p.passed + p.moved;
      run.end = CopyEnd::disk_full;
      return true;
    }
    // Not for these files, or an error that does not say which side failed: reads
    // and writes go on from where it stopped, and meet the error again on its side.
    if (n < 0) run.by_reads = true;
    if (n > 0) p.moved += static_cast<std::size_t>(n);
  }
  if (p.moved == p.limit) {
    run.bytes = p.passed + p.moved;
    return true;
  }
  return std::nullopt;
}

bool Dos::State::copy_by_reads(CopyPiece& p, std::span<char> buffer) {
  const std::span<char> rest = buffer.first(std::min(buffer.size(), p.limit - p.moved));
  std::size_t got = 0;
  if (!read_piece(p, rest, got)) return false;
  return store_piece(p, rest, got);
}

// Reads until `rest` is full or the source ends.
bool Dos::State::read_piece(CopyPiece& p, std::span<char> rest, std::size_t& got) {
  while (got < rest.size()) {
    const HostResult n =
        host(p.in.drive, {false, false}, [&] { return fs.read(p.in.fd, rest.data() + got, rest.size() - got); });
    if (n.failed()) {
      p.run.bytes = p.passed + p.moved;
      p.run.end = CopyEnd::read_failed;
      return fail(n.error(true));
    }
    if (n.value == 0) break;
    got += static_cast<std::size_t>(n.value);
  }
  return true;
}

// Writes the `got` bytes read into `rest`: a short store is a full disk, and a read
// short of `rest` the source's end.
bool Dos::State::store_piece(CopyPiece& p, std::span<char> rest, std::size_t got) {
  CopyRun& run = p.run;
  const long long put = store(p.out, rest.data(), got);
  if (put < 0) {
    run.bytes = p.passed + p.moved;
    run.end = CopyEnd::write_failed;
    return false;
  }
  run.bytes = p.passed + p.moved + static_cast<std::size_t>(put);
  // An error after part of the piece was stored (the handler has heard of it) fails
  // the copy now, with what it stored.
  if (p.out.pending_error != 0) {
    run.end = CopyEnd::write_failed;
    const int code = std::exchange(p.out.pending_error, 0);
    return fail(code);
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
