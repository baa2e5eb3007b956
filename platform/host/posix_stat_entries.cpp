// The entries of a large directory stat'ed (and their attribute read) on a few
// threads at once: each call is cheap, but thousands of them one after another are
// most of the time a large folder takes to list. The threads share nothing but the
// open directory, the count of entries handed out and a flag that stops them all
// after a failure, so that a troubled disk is met once, by the caller's own call,
// and not by every thread.
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <thread>
#include <vector>

#include "platform/host/posix_fs.h"

namespace corvina::platform {

namespace {

// Below this many entries the calls are made on the caller's thread alone; there is
// a further thread for each further this many.
constexpr std::size_t entries_per_thread = 512;
constexpr unsigned most_threads = 6;
constexpr std::size_t entries_per_chunk = 64;

#ifdef SYS_getxattrat
constexpr long getxattrat_call = SYS_getxattrat;
#else
constexpr long getxattrat_call = 464;
#endif
struct GetxattratArgs {
  std::uint64_t value;
  std::uint32_t size;
  std::uint32_t flags;
};

unsigned usable_cpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
}

// What every thread reads with; run() reads entries [from, to).
struct Share {
  int dir_fd;
  const std::string& dir;
  std::span<const std::string_view> names;
  const char* attr;
  std::span<HostEntryFacts> out;
  bool use_getxattrat;
  std::atomic<bool>& stop;
  std::atomic<bool>& getxattrat_missing;

  long long read_attr(const std::string& name, std::string& value) const {
    char buffer[256];
    if (use_getxattrat && !getxattrat_missing.load(std::memory_order_relaxed)) {
      GetxattratArgs args{reinterpret_cast<std::uint64_t>(buffer), sizeof buffer, 0};
      const long n = ::syscall(getxattrat_call, dir_fd, name.c_str(), 0, attr, &args, sizeof args);
      if (n >= 0) {
        value.assign(buffer, static_cast<std::size_t>(n));
        return n;
      }
      if (errno != ENOSYS) return -static_cast<long long>(errno);
      getxattrat_missing.store(true, std::memory_order_relaxed);
    }
    const std::string path = dir + "/" + name;
    const ssize_t n = ::getxattr(path.c_str(), attr, buffer, sizeof buffer);
    if (n < 0) return -static_cast<long long>(errno);
    value.assign(buffer, static_cast<std::size_t>(n));
    return n;
  }

  void run(std::size_t from, std::size_t to) const {
    std::string name;
    for (std::size_t i = from; i < to && !stop.load(std::memory_order_relaxed); ++i) {
      HostEntryFacts& f = out[i];
      name.assign(names[i]);
      f.stat_result = ::fstatat(dir_fd, name.c_str(), &f.st, 0) == 0 ? 0 : -errno;
      f.attr_read = false;
      if (f.stat_result != 0) {
        // A dangling link is an ordinary entry; anything else the caller meets itself.
        if (f.stat_result != -ENOENT) stop.store(true, std::memory_order_relaxed);
        continue;
      }
      if (attr == nullptr || !(S_ISREG(f.st.st_mode) || S_ISDIR(f.st.st_mode))) continue;
      f.attr_result = read_attr(name, f.attr_value);
      // A value longer than the buffer (not one the layer wrote) is left to the caller.
      f.attr_read = f.attr_result != -ERANGE;
    }
  }
};

}  // namespace

void PosixFs::stat_entries(int dir_fd, const std::string& dir, std::span<const std::string_view> names,
                           const char* attr, std::span<HostEntryFacts> out) {
  const std::size_t count = std::min(names.size(), out.size());
  for (std::size_t i = 0; i < count; ++i) out[i].stat_result = -EAGAIN;  // not reached
  std::atomic<bool> stop{false};
  std::atomic<bool> missing{false};
  const Share share{dir_fd, dir, names, attr, out, !no_getxattrat_, stop, missing};
  const std::size_t threads =
      std::min<std::size_t>({count / entries_per_thread, most_threads, usable_cpus()});
  // The entries go out a chunk at a time to whichever thread is free, the caller's
  // among them, so that a thread the system runs late holds up no more than its chunk.
  std::atomic<std::size_t> next{0};
  const auto work = [&share, &next, count] {
    for (;;) {
      const std::size_t from = next.fetch_add(entries_per_chunk, std::memory_order_relaxed);
      if (from >= count) return;
      share.run(from, std::min(count, from + entries_per_chunk));
    }
  };
  {
    std::vector<std::jthread> helpers;
    helpers.reserve(threads > 0 ? threads - 1 : 0);
    for (std::size_t t = 1; t < threads; ++t) {
      try {
        helpers.emplace_back(work);
      } catch (const std::system_error&) {
        break;  // the threads there are share the rest
      }
    }
    work();
  }  // joined here
  if (missing.load()) no_getxattrat_ = true;
}

}  // namespace corvina::platform
