// The host's descriptor owner and its one write-it-all loop: each descriptor closed
// exactly once, and every byte written or a clear account of where and why not.
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/host/descriptor.h"
#include "platform/host/terminal_state.h"
#include "platform/sim/temp_folder.h"

namespace corvina::platform::host_io {
namespace {

namespace fs = std::filesystem;

bool is_open(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

int open_null() { return ::open("/dev/null", O_WRONLY | O_CLOEXEC); }

// Bytes that show where a lost or repeated piece would be.
std::string pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + (i * 7 + i / 4096) % 26);
  return bytes;
}

// Reads `fd` to its end; `pause_every` bytes it lets the writer fill the pipe again.
std::string read_all(int fd, std::size_t pause_every = 0) {
  std::string got;
  char chunk[4096];
  std::size_t since_pause = 0;
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return got;
    got.append(chunk, static_cast<std::size_t>(n));
    since_pause += static_cast<std::size_t>(n);
    if (pause_every != 0 && since_pause >= pause_every) {
      since_pause = 0;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
}

// Fills a pipe until it takes no more (the write end must be non-blocking).
void fill(int fd) {
  const std::string block(4096, 'x');
  while (::write(fd, block.data(), block.size()) > 0) {
  }
}

TEST(OwnedFdTest, ClosesWhatItHoldsExactlyOnce) {
  int number = -1;
  {
    const OwnedFd fd(open_null());
    number = fd.get();
    ASSERT_TRUE(fd.valid());
  }
  EXPECT_FALSE(is_open(number)) << "the destructor closes";

  // Closed early (by close() or by reset()), the number is free for the next open:
  // the destructor must leave that one alone.
  for (const bool by_reset : {false, true}) {
    int reused = -1;
    {
      OwnedFd fd(open_null());
      number = fd.get();
      if (by_reset) {
        fd.reset();
      } else {
        EXPECT_EQ(fd.close(), 0);
      }
      EXPECT_FALSE(fd.valid());
      reused = open_null();
      ASSERT_EQ(reused, number);
    }
    EXPECT_TRUE(is_open(reused)) << "a descriptor closed twice took another file's number with it"
                                 << (by_reset ? " (reset)" : " (close)");
    ::close(reused);
  }

  // Moved: only the new owner closes, once; an owner given another closes its own.
  OwnedFd first(open_null());
  number = first.get();
  OwnedFd second(std::move(first));
  EXPECT_FALSE(first.valid());
  EXPECT_EQ(second.get(), number);
  OwnedFd third(open_null());
  const int third_number = third.get();
  third = std::move(second);
  EXPECT_FALSE(is_open(third_number)) << "the descriptor it held before";
  EXPECT_TRUE(is_open(number));
  third.reset();
  EXPECT_FALSE(is_open(number));

  // Released: nobody closes it but the caller.
  int released = -1;
  {
    OwnedFd fd(open_null());
    released = fd.release();
  }
  EXPECT_TRUE(is_open(released));
  ::close(released);
}

TEST(OwnedFdTest, CloseReportsTheCloseError) {
  OwnedFd none;
  EXPECT_EQ(none.close(), 0) << "nothing held, nothing failed";
  OwnedFd fd(open_null());
  ::close(fd.get());  // gone behind its back: the owner's close fails
  EXPECT_EQ(fd.close(), EBADF);
  EXPECT_FALSE(fd.valid());
}

TEST(WriteFullyTest, ANonBlockingPipeThatFillsUpStillGetsEveryByte) {
  PipeEnds pipe = make_pipe(O_CLOEXEC | O_NONBLOCK);
  ASSERT_TRUE(pipe.valid());
  const int read_flags = ::fcntl(pipe.read.get(), F_GETFL);
  ::fcntl(pipe.read.get(), F_SETFL, read_flags & ~O_NONBLOCK);
  const std::string bytes = pattern(1 << 20);  // sixteen pipes full
  std::string got;
  std::thread reader([&] { got = read_all(pipe.read.get(), 64 * 1024); });
  const WriteResult result = write_fully(pipe.write.get(), bytes);
  pipe.write.reset();
  reader.join();
  EXPECT_TRUE(result.ok()) << "error " << result.error;
  EXPECT_EQ(result.written, bytes.size());
  EXPECT_TRUE(got == bytes) << "got " << got.size() << " of " << bytes.size() << " bytes, or in another order";
}

// The terminal's output goes through the same loop: a terminal left non-blocking by
// a program the user ran loses no part of a frame.
TEST(WriteFullyTest, TheTerminalWriteWaitsOnANonBlockingTerminal) {
  PipeEnds pipe = make_pipe(O_CLOEXEC | O_NONBLOCK);
  ASSERT_TRUE(pipe.valid());
  ::fcntl(pipe.read.get(), F_SETFL, ::fcntl(pipe.read.get(), F_GETFL) & ~O_NONBLOCK);
  const std::string frame = pattern(256 * 1024);
  std::string got;
  std::thread reader([&] { got = read_all(pipe.read.get(), 64 * 1024); });
  terminal_parts::write_all(pipe.write.get(), frame);
  pipe.write.reset();
  reader.join();
  EXPECT_EQ(got.size(), frame.size());
  EXPECT_TRUE(got == frame);
}

std::atomic<int> interruptions{0};
void count_interruption(int) { interruptions.fetch_add(1); }

// The kernel's view of a thread: 'S' while it sleeps in a call such as write.
char thread_state(pid_t tid) {
  std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const std::size_t close_paren = line.rfind(')');
  return close_paren != std::string::npos && close_paren + 2 < line.size() ? line[close_paren + 2] : '?';
}

TEST(WriteFullyTest, AnInterruptedWriteIsMadeAgain) {
  // Without SA_RESTART, a signal ends a blocked write with EINTR.
  struct sigaction action {}, old {};
  action.sa_handler = count_interruption;
  sigemptyset(&action.sa_mask);
  ASSERT_EQ(::sigaction(SIGUSR2, &action, &old), 0);
  interruptions = 0;

  PipeEnds pipe = make_pipe(O_CLOEXEC | O_NONBLOCK);
  ASSERT_TRUE(pipe.valid());
  fill(pipe.write.get());
  for (const OwnedFd* end : {&pipe.read, &pipe.write}) {
    ::fcntl(end->get(), F_SETFL, ::fcntl(end->get(), F_GETFL) & ~O_NONBLOCK);
  }
  const std::string bytes = pattern(100000);
  std::atomic<pid_t> writer_tid{0};
  std::atomic<bool> done{false};
  WriteResult result;
  std::thread writer([&] {
    writer_tid = static_cast<pid_t>(::gettid());
    result = write_fully(pipe.write.get(), bytes);
    done = true;
  });
  // Three interruptions while the writer sleeps in its write on the full pipe.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (int sent = 0; sent < 3 && std::chrono::steady_clock::now() < deadline;) {
    if (writer_tid == 0 || thread_state(writer_tid) != 'S') {
      std::this_thread::yield();
      continue;
    }
    ::pthread_kill(writer.native_handle(), SIGUSR2);
    ++sent;
    while (interruptions < sent && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  }
  EXPECT_EQ(interruptions.load(), 3);
  // Back asleep in a write, or given up.
  while (!done && thread_state(writer_tid) != 'S' && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::yield();
  }
  EXPECT_FALSE(done.load()) << "the write gave up when interrupted";
  std::string got;
  std::thread reader([&] { got = read_all(pipe.read.get()); });
  writer.join();
  pipe.write.reset();
  reader.join();
  ::sigaction(SIGUSR2, &old, nullptr);
  EXPECT_TRUE(result.ok()) << "error " << result.error;
  EXPECT_EQ(result.written, bytes.size());
  ASSERT_GE(got.size(), bytes.size());
  EXPECT_TRUE(got.compare(got.size() - bytes.size(), bytes.size(), bytes) == 0);
}

TEST(WriteFullyTest, AFailedWriteSaysWhy) {
  // A pipe whose reader has gone: EPIPE, with SIGPIPE held off as the callers do.
  struct sigaction ignore {}, old {};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGPIPE, &ignore, &old), 0);
  PipeEnds pipe = make_pipe(O_CLOEXEC);
  ASSERT_TRUE(pipe.valid());
  pipe.read.reset();
  const WriteResult gone = write_fully(pipe.write.get(), "abc");
  ::sigaction(SIGPIPE, &old, nullptr);
  EXPECT_EQ(gone.error, EPIPE);
  EXPECT_EQ(gone.written, 0u);

  const OwnedFd read_only(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  const WriteResult refused = write_fully(read_only.get(), "abc");
  EXPECT_EQ(refused.error, EBADF);
  EXPECT_FALSE(refused.ok());

  EXPECT_TRUE(write_fully(read_only.get(), "").ok()) << "nothing to write is no failure";
}

TEST(WriteFullyTest, AFullDiskSaysHowMuchWentOut) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
  const sim::TempFolder temp("corvina-full");
  const fs::path small = temp.path() / "small";
  fs::create_directory(small);
  if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0) GTEST_SKIP() << "cannot mount tmpfs here";
  struct Unmount {
    const fs::path& at;
    ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
  } unmount{small};
  const fs::path file = small / "fill.bin";
  OwnedFd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
  ASSERT_TRUE(fd.valid());
  const std::string bytes = pattern(256 * 1024);
  const WriteResult result = write_fully(fd.get(), bytes);
  EXPECT_EQ(result.error, ENOSPC);
  EXPECT_GT(result.written, 0u);
  EXPECT_LT(result.written, bytes.size());
  EXPECT_EQ(fd.close(), 0);
  EXPECT_EQ(fs::file_size(file), result.written) << "the count says what the disk holds";
}

}  // namespace
}  // namespace corvina::platform::host_io
