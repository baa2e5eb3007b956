#pragma once
// The host's POSIX descriptors: one owner that closes each exactly once, and one way
// to write a whole buffer to one. Both call only async-signal-safe functions (close,
// write, poll), so signal handlers and a child between fork and exec may use them.
#include <cstddef>
#include <string_view>

namespace corvina::platform::host_io {

// An open descriptor and the duty to close it. Move-only: a moved-from or released
// owner closes nothing. The destructor closes what is still held and drops the
// close's result; where that result matters (a file whose last data the close may
// report lost, a job that is only taken once its file closes cleanly) the holder
// calls close() and looks at it. Linux frees the number whatever close reports, so
// a close is never tried twice.
class OwnedFd {
 public:
  OwnedFd() noexcept = default;
  explicit OwnedFd(int fd) noexcept : fd_(fd < 0 ? -1 : fd) {}
  ~OwnedFd() { reset(); }
  OwnedFd(OwnedFd&& other) noexcept : fd_(other.release()) {}
  OwnedFd& operator=(OwnedFd&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;

  int get() const noexcept { return fd_; }
  bool valid() const noexcept { return fd_ >= 0; }
  // Gives the descriptor up without closing it; -1 when none was held.
  int release() noexcept {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes the one held (its result dropped) and takes `fd` instead.
  void reset(int fd = -1) noexcept;
  // Closes the one held: 0, or the errno the close reported (EINTR included: the
  // descriptor is gone, whether its data went out is not known). 0 when none is held.
  [[nodiscard]] int close() noexcept;

 private:
  int fd_ = -1;
};

// Both ends of a pipe; neither is valid when the pipe could not be made.
struct PipeEnds {
  OwnedFd read;
  OwnedFd write;
  bool valid() const { return read.valid() && write.valid(); }
};

// pipe2(2) with `flags` (O_CLOEXEC, O_NONBLOCK, ...); on failure errno says why.
PipeEnds make_pipe(int flags);

// What write_fully did. `error` 0: every byte went out. Otherwise the first
// `written` bytes went out and then the write failed with errno `error`.
struct [[nodiscard]] WriteResult {
  std::size_t written = 0;
  int error = 0;
  bool ok() const { return error == 0; }
};

// Writes the whole of `bytes` to `fd`, or says where and why it stopped:
//  - a short write goes on with the rest;
//  - an interrupted write (EINTR) is made again;
//  - a non-blocking descriptor that takes nothing more for now (EAGAIN) is waited
//    on until it does, as a blocking one would be (a caller that must never wait
//    writes once and keeps the rest itself);
//  - any other error ends it: ENOSPC and EDQUOT on a full disk, EPIPE when the
//    reader has gone (SIGPIPE is the caller's to hold off), EIO; a write that takes
//    no byte of a non-empty buffer ends it with EIO, since trying again would spin.
// errno is left as the last call set it.
WriteResult write_fully(int fd, const void* bytes, std::size_t length) noexcept;
inline WriteResult write_fully(int fd, std::string_view bytes) noexcept {
  return write_fully(fd, bytes.data(), bytes.size());
}

}  // namespace corvina::platform::host_io
