// The copy engine against the host's own tools, in one run over the same files:
//   - a 256 MiB file through copy_file with verify off, against `cp` of the same file
//     (goal: at most 1.25x);
//   - the same with verify on (every file written is flushed before its handle
//     closes), against `cp` followed by `sync` of the file (goal: at most 1.1x);
//   - a move of a 1 GiB file within one file system through the move engine, against
//     `mv` (reported; a rename takes no measurable time);
//   - the plain loop of 8192-byte reads and writes through the DOS layer, the floor
//     the engine must beat (reported).
// Each pair runs in rounds, ours and theirs in turn (their order alternating), every
// run starting with the target gone and the dirty pages of the last one written out,
// so that no run pays for another's writes; the ratio is of the median wall times.
//
//   build/bench_copy
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bench/bench_files.h"
#include "bench/bench_machine.h"
#include "bench/bench_support.h"
#include "errors/critical.h"
#include "errors/dos_call.h"
#include "fileops/copy_engine.h"
#include "platform/sim/sim_parts.h"
#include "ui/layout.h"

extern char** environ;

namespace {

using namespace corvina;
namespace bs = corvina::bench_support;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::size_t copy_bytes = 256u << 20;
constexpr std::size_t move_bytes = 1u << 30;
constexpr int copy_runs = 7;
constexpr int move_runs = 10;

constexpr const char* copy_name = "CopyFileAgainstCp";
constexpr const char* copy_verify_name = "CopyFileVerifyAgainstCpSync";
constexpr const char* loop_name = "Loop8KAgainstCp";
constexpr const char* move_name = "MoveAgainstMv";

// Drives C and D are two folders of one host file system.
struct Bench {
  bs::BenchFolder root;
  platform::sim::ScriptKeys keys;
  bs::BenchMachine host{keys};
  platform::Dos& dos = host.machine.dos;
  layout_pos pos;
  layout_colors colors;
  fs::path c = fs::path(root.path()) / "c";
  fs::path d = fs::path(root.path()) / "d";

  Bench() {
    fs::create_directories(c);
    fs::create_directories(d);
    write_random(c / "source.dat", copy_bytes);
    const int big = ::open((c / "big.dat").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (big < 0 || ::posix_fallocate(big, 0, move_bytes) != 0) std::perror("bench_copy: the 1 GiB file");
    if (big >= 0) ::close(big);
    dos.configure({{'C', c.string()}, {'D', d.string()}}, c.string());
    install_critical_handler();
    pos.list_left = 2;
    pos.path_row = 7;
    colors.path_color = 0x70;
    colors.popup_frame_color = 0x4F;
    colors.popup_text_color = 0x4F;
    ::sync();
  }
  static void write_random(const fs::path& path, std::size_t bytes) {
    std::vector<char> block(1u << 20);
    std::uint64_t x = 0x9E3779B97F4A7C15ull;
    for (char& ch : block) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      ch = static_cast<char>(x);
    }
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return;
    for (std::size_t done = 0; done < bytes; done += block.size()) std::fwrite(block.data(), 1, block.size(), out);
    std::fclose(out);
  }
  // The target of a copy gone and every dirty page on the disk.
  void clean() const {
    std::error_code ec;
    fs::remove(d / "source.dat", ec);
    ::sync();
  }
  bool copied() const {
    std::error_code ec;
    return fs::file_size(d / "source.dat", ec) == copy_bytes;
  }
};

Bench& bench() {
  static Bench b;
  return b;
}

// Runs a program to its end; false when it could not be started or failed.
bool run_program(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A step timed; it tells whether it did its work.
using step = std::function<bool()>;

double seconds_of(const step& run, bool& ok) {
  const auto start = Clock::now();
  ok = run() && ok;
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n == 0 ? 0 : n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Ours against theirs, one round of each per iteration, their order alternating and
// `prepare` before each, so that a disk busy with other work weighs on both alike.
// The iteration time is ours; the counters give both medians and their ratio.
void paired(benchmark::State& state, const std::function<void()>& prepare, const step& ours, const step& theirs,
            std::size_t bytes) {
  std::vector<double> mine;
  std::vector<double> yours;
  bool ok = true;
  for (auto _ : state) {
    const bool ours_first = state.iterations() % 2 == 0;
    for (int turn = 0; turn < 2; ++turn) {
      prepare();
      if ((turn == 0) == ours_first) {
        mine.push_back(seconds_of(ours, ok));
      } else {
        yours.push_back(seconds_of(theirs, ok));
      }
    }
    state.SetIterationTime(mine.back());
    if (!ok) {
      state.SkipWithError("a step did not do its work");
      break;
    }
  }
  if (bytes > 0) state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
  state.counters["ours_ms"] = median(mine) * 1e3;
  state.counters["theirs_ms"] = median(yours) * 1e3;
  state.counters["ratio"] = median(yours) > 0 ? median(mine) / median(yours) : 0;
}

bool copy_through_engine(bool verify) {
  Bench& b = bench();
  b.dos.set_verify(verify);
  overwrite_choice = 'W';
  const int result = copy_file(b.colors, b.pos, "SOURCE.DAT", "D:\\SOURCE.DAT");
  return result == 0 && b.copied();
}

bool cp(bool then_sync) {
  Bench& b = bench();
  const std::string target = (b.d / "source.dat").string();
  return run_program({"cp", (b.c / "source.dat").string(), target}) && (!then_sync || run_program({"sync", target})) &&
         b.copied();
}

// The engine's loop as the Part has it, piece by piece through the DOS layer.
bool loop_8k() {
  Bench& b = bench();
  b.dos.set_verify(false);
  dos_handle from = dos_handle::open("SOURCE.DAT", platform::open_read);
  dos_handle to = dos_handle::create("D:\\SOURCE.DAT", 0);
  if (!from.is_open() || !to.is_open()) return false;
  std::vector<char> piece(8192);
  for (;;) {
    const long long n = b.dos.read(from.get(), piece.data(), piece.size());
    if (n <= 0) break;
    if (b.dos.write(to.get(), piece.data(), static_cast<std::size_t>(n)) != n) return false;
  }
  return to.close() && b.copied();
}

void clean() { bench().clean(); }

void BM_Copy(benchmark::State& state) {
  paired(state, clean, [] { return copy_through_engine(false); }, [] { return cp(false); }, copy_bytes);
}
BENCHMARK(BM_Copy)->Name(copy_name)->Iterations(copy_runs)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_CopyVerify(benchmark::State& state) {
  paired(state, clean, [] { return copy_through_engine(true); }, [] { return cp(true); }, copy_bytes);
}
BENCHMARK(BM_CopyVerify)->Name(copy_verify_name)->Iterations(copy_runs)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Loop8K(benchmark::State& state) { paired(state, clean, loop_8k, [] { return cp(false); }, copy_bytes); }
BENCHMARK(BM_Loop8K)->Name(loop_name)->Iterations(copy_runs)->UseManualTime()->Unit(benchmark::kMillisecond);

// C:\BIG.DAT moved to D:\ and, outside the time, back again.
void BM_Move(benchmark::State& state) {
  Bench& b = bench();
  const auto back = [&] {
    std::error_code ec;
    fs::rename(b.d / "big.dat", b.c / "big.dat", ec);
  };
  const step ours = [&] {
    bool gone = false;
    overwrite_choice = 'W';
    return move_file_to(b.colors, b.pos, "BIG.DAT", "D:\\BIG.DAT", gone) == 0 && gone && fs::exists(b.d / "big.dat");
  };
  const step theirs = [&] { return run_program({"mv", (b.c / "big.dat").string(), (b.d / "big.dat").string()}); };
  paired(state, back, ours, theirs, 0);
}
BENCHMARK(BM_Move)->Name(move_name)->Iterations(move_runs)->UseManualTime()->Unit(benchmark::kMicrosecond);

void print_ratio(const bs::Results& run, const char* name, const char* what, std::optional<double> goal) {
  const std::optional<double> ratio = run.counter(name, "ratio");
  const std::optional<double> ours = run.counter(name, "ours_ms");
  const std::optional<double> theirs = run.counter(name, "theirs_ms");
  if (!ratio || !ours || !theirs || *ratio <= 0) {
    std::printf("%s: not available (%s must run)\n", what, name);
    return;
  }
  if (goal) {
    std::printf("%s: %.3f (%.1f ms against %.1f ms; goal: at most %.2f) %s\n", what, *ratio, *ours, *theirs, *goal,
                *ratio <= *goal ? "met" : "NOT MET");
  } else {
    std::printf("%s: %.3f (%.3f ms against %.3f ms)\n", what, *ratio, *ours, *theirs);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const auto run = bs::run_benchmarks(argc, argv, [] { bench(); });
  if (!run) return 1;
  print_ratio(*run, copy_name, "copy_file of 256 MiB, verify off / cp", 1.25);
  print_ratio(*run, copy_verify_name, "copy_file of 256 MiB, verify on / cp + sync", 1.1);
  print_ratio(*run, loop_name, "the 8192-byte loop through the DOS layer / cp", std::nullopt);
  print_ratio(*run, move_name, "a move of 1 GiB within one file system / mv", std::nullopt);
  return 0;
}
