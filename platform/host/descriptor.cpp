#include "platform/host/descriptor.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace corvina::platform::host_io {

void OwnedFd::reset(int fd) noexcept {
  if (fd_ >= 0 && fd_ != fd) ::close(fd_);
  fd_ = fd < 0 ? -1 : fd;
}

int OwnedFd::close() noexcept {
  const int fd = release();
  if (fd < 0) return 0;
  return ::close(fd) == 0 ? 0 : errno;
}

PipeEnds make_pipe(int flags) {
  int fds[2];
  PipeEnds ends;
  if (::pipe2(fds, flags) == 0) {
    ends.read.reset(fds[0]);
    ends.write.reset(fds[1]);
  }
  return ends;
}

namespace {

// Waits until `fd` may take bytes again; false when the wait itself fails.
bool wait_writable(int fd) noexcept {
  for (;;) {
    pollfd p{fd, POLLOUT, 0};
    // An error or hang-up shows as readiness: the next write reports it.
    if (::poll(&p, 1, -1) >= 0) return true;
    if (errno != EINTR) return false;
  }
}

}  // namespace

WriteResult write_fully(int fd, const void* bytes, std::size_t length) noexcept {
  const auto* next = static_cast<const char*>(bytes);
  WriteResult result;
  while (result.written < length) {
    const ssize_t n = ::write(fd, next + result.written, length - result.written);
    if (n > 0) {
      result.written += static_cast<std::size_t>(n);
      continue;
    }
    if (n == 0) {
      result.error = EIO;
      break;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (wait_writable(fd)) continue;
    }
    result.error = errno;
    break;
  }
  return result;
}

}  // namespace corvina::platform::host_io
