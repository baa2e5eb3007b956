// The copy engine against the host's own tools, in one run over the same files:
//   - a 256 MiB file through copy_file with verify off, against `cp` of the same file
//     (goal: at most 1.25x);
//   - the same with verify on (every file written is flushed before its handle
//     closes), against `cp` followed by `sync` of the file (goal: at most 1.1x);
//   - a move of a 1 GiB file within one file system through the move engine, against
//     `mv` (reported; a rename takes no measurable time);
//   - the plain loop of 8192-byte reads and writes through the DOS layer, the floor
//     the engine must beat (reported).
// Every iteration starts with the target gone and the dirty pages of the last one
// written out, so that no run pays for another's writes. Times are wall times.
//
//   build/bench_copy
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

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
constexpr int copy_runs = 6;
constexpr int move_runs = 10;

constexpr const char* copy_name = "CopyFile";
constexpr const char* cp_name = "Cp";
constexpr const char* copy_verify_name = "CopyFileVerify";
constexpr const char* cp_sync_name = "CpSync";
constexpr const char* move_name = "MoveFile";
constexpr const char* mv_name = "Mv";
constexpr const char* loop_name = "Loop8K";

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

// One timed step per iteration, with `prepare` before it outside the time; the step
// tells whether it did its work.
void timed(benchmark::State& state, const std::function<void()>& prepare, const std::function<bool()>& step,
           std::size_t bytes) {
  for (auto _ : state) {
    prepare();
    const auto start = Clock::now();
    const bool done = step();
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    if (!done) {
      state.SkipWithError("the step did not do its work");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
}

bool copy_through_engine(bool verify) {
  Bench& b = bench();
  b.dos.set_verify(verify);
  overwrite_choice = 'W';
  const int result = copy_file(b.colors, b.pos, "SOURCE.DAT", "D:\\SOURCE.DAT");
  return result == 0 && b.copied();
}

void BM_CopyFile(benchmark::State& state) {
  timed(state, [] { bench().clean(); }, [] { return copy_through_engine(false); }, copy_bytes);
}
BENCHMARK(BM_CopyFile)->Name(copy_name)->Iterations(copy_runs)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Cp(benchmark::State& state) {
  Bench& b = bench();
  timed(state, [&] { b.clean(); },
        [&] { return run_program({"cp", (b.c / "source.dat").string(), (b.d / "source.dat").string()}) && b.copied(); },
        copy_bytes);
}
BENCHMARK(BM_Cp)->Name(cp_name)->Iterations(copy_runs)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_CopyFileVerify(benchmark::State& state) {
  timed(state, [] { bench().clean(); }, [] { return copy_through_engine(true); }, copy_bytes);
}
BENCHMARK(BM_CopyFileVerify)->Name(copy_verify_name)->Iterations(copy_runs)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_CpSync(benchmark::State& state) {
  Bench& b = bench();
  const std::string target = (b.d / "source.dat").string();
  timed(state, [&] { b.clean(); },
        [&] {
          return run_program({"cp", (b.c / "source.dat").string(), target}) && run_program({"sync", target}) &&
                 b.copied();
        },
        copy_bytes);
}
BENCHMARK(BM_CpSync)->Name(cp_sync_name)->Iterations(copy_runs)->UseManualTime()->Unit(benchmark::kMillisecond);

// The engine's loop as the Part has it, piece by piece through the DOS layer.
void BM_Loop8K(benchmark::State& state) {
  Bench& b = bench();
  b.dos.set_verify(false);
  timed(state, [&] { b.clean(); },
        [&] {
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
        },
        copy_bytes);
}
BENCHMARK(BM_Loop8K)->Name(loop_name)->Iterations(copy_runs)->UseManualTime()->Unit(benchmark::kMillisecond);

// Moves C:\BIG.DAT to D:\ and, outside the time, back again.
void BM_MoveFile(benchmark::State& state) {
  Bench& b = bench();
  const auto back = [&] { fs::rename(b.d / "big.dat", b.c / "big.dat"); };
  for (auto _ : state) {
    bool gone = false;
    overwrite_choice = 'W';
    const auto start = Clock::now();
    const int result = move_file_to(b.colors, b.pos, "BIG.DAT", "D:\\BIG.DAT", gone);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    if (result != 0 || !gone || !fs::exists(b.d / "big.dat")) {
      state.SkipWithError("the move did not rename the file");
      break;
    }
    back();
  }
}
BENCHMARK(BM_MoveFile)->Name(move_name)->Iterations(move_runs)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_Mv(benchmark::State& state) {
  Bench& b = bench();
  for (auto _ : state) {
    const auto start = Clock::now();
    const bool moved = run_program({"mv", (b.c / "big.dat").string(), (b.d / "big.dat").string()});
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    if (!moved) {
      state.SkipWithError("mv failed");
      break;
    }
    fs::rename(b.d / "big.dat", b.c / "big.dat");
  }
}
BENCHMARK(BM_Mv)->Name(mv_name)->Iterations(move_runs)->UseManualTime()->Unit(benchmark::kMicrosecond);

void print_ratio(const bs::Results& run, const char* name, const char* baseline, const char* what,
                 std::optional<double> goal) {
  const std::optional<double> ours = run.time_of(name);
  const std::optional<double> theirs = run.time_of(baseline);
  if (!ours || !theirs) {
    std::printf("%s: not available (%s and %s must run)\n", what, name, baseline);
    return;
  }
  const double ratio = *ours / *theirs;
  if (goal) {
    std::printf("%s: %.3f (goal: at most %.2f) %s\n", what, ratio, *goal, ratio <= *goal ? "met" : "NOT MET");
  } else {
    std::printf("%s: %.3f (%.1f ms against %.1f ms)\n", what, ratio, *ours * 1e3, *theirs * 1e3);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const auto run = bs::run_benchmarks(argc, argv, [] { bench(); });
  if (!run) return 1;
  print_ratio(*run, copy_name, cp_name, "copy_file of 256 MiB, verify off / cp", 1.25);
  print_ratio(*run, copy_verify_name, cp_sync_name, "copy_file of 256 MiB, verify on / cp + sync", 1.1);
  print_ratio(*run, loop_name, cp_name, "the 8192-byte loop through the DOS layer / cp", std::nullopt);
  print_ratio(*run, move_name, mv_name, "a move of 1 GiB within one file system / mv", std::nullopt);
  return 0;
}
