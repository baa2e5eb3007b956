// Copying, moving and deleting with the built program (build/corvina) against the
// host's tools, end to end: Corvina runs in an 80x25 pseudo-terminal, the files are
// marked and the command given with the keys a user presses, and its time runs from
// the last key (the Enter that starts the work) to the last byte of the finished
// screen (the listing back, nothing marked). The peer runs as a program from its
// start to its end, on the same files in the same run. Rounds alternate which side
// goes first; every run starts with its target gone and the dirty pages of the run
// before written out (`sync`), so that no run pays for another's writes; the ratios
// are of the medians.
//
// - 2,000 marked files of 4 KB, verify off, against `cp -p` (goal: at most 1.25x),
//   and 20,000 of them against that (goal: at most 11x);
// - the same with verify on (the default), against the floor for it: a loop that
//   copies each file and flushes it (fsync) before the next, written here
//   (goal: at most 1.25x);
// - deleting the 2,000 marked files against `rm` (goal: at most 1.25x);
// - a 5 GB sparse file holding 10 MB of data, verify off, against `cp` (goal: at
//   most 2x, and the copy allocates at most its data plus 1 MB);
// - a 1 GiB file, verify off, against `cp` (goal: at most 1.1x), and verify on
//   against `cp` and `sync` of the copy (goal: at most 1.1x);
// - a move of a 1 GiB file to another folder of the same file system against `mv`
//   (goal: at most 1.1x).
//
// Needs about 7 GB free under TMPDIR (or /tmp), where its folder is made and removed.
//
//   build/bench_copy                 every figure
//   build/bench_copy small dense     only the groups named: small (2,000 and 20,000
//                                    files, verify off), verified (2,000, verify
//                                    on), delete, sparse, dense (1 GiB, verify off
//                                    and on), move
// CORVINA_BENCH_ROUNDS sets the rounds of every figure (one, to profile a run).
// CORVINA_BENCH_WRAP runs Corvina under another program, such as strace (below).
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "bench/bench_files.h"
#include "bench/bench_table.h"
#include "bench/pty_session.h"

extern char** environ;

namespace {

namespace bs = corvina::bench_support;
namespace fs = std::filesystem;
using bs::Clock;

constexpr int small_files = 2'000;
constexpr int many_files = 20'000;  // for the growth from 2,000
constexpr std::size_t small_bytes = 4'096;
constexpr long long sparse_size = 5'000'000'000LL;
constexpr int sparse_pieces = 10;  // of 1 MiB each, spread over the file
constexpr long long dense_size = 1LL << 30;

// Drives C and D are two folders of one host file system.
struct Files {
  bs::BenchFolder root;
  fs::path c = fs::path(root.path()) / "c";
  fs::path d = fs::path(root.path()) / "d";
  fs::path pristine = fs::path(root.path()) / "pristine";  // the small files, to make them again
  std::mt19937_64 random{17};

  Files() {
    for (const char* dir : {"small", "many", "sparse", "dense", "move"}) fs::create_directories(c / dir);
    fs::create_directories(d);
    fs::create_directories(pristine);
  }

  // Each group's files are made the first time a figure needs them.
  void make_small() {
    if (!fs::is_empty(pristine)) return;
    std::vector<char> data(small_bytes);
    for (int i = 0; i < small_files; ++i) {
      for (char& ch : data) ch = static_cast<char>(random());
      char name[32];
      std::snprintf(name, sizeof name, "f%05d.dat", i);
      write_file(pristine / name, data.data(), data.size());
    }
    ::sync();
  }
  void make_many() {
    if (!fs::is_empty(c / "many")) return;
    std::vector<char> data(small_bytes);
    for (int i = 0; i < many_files; ++i) {
      for (char& ch : data) ch = static_cast<char>(random());
      char name[32];
      std::snprintf(name, sizeof name, "m%05d.dat", i);
      write_file(c / "many" / name, data.data(), data.size());
    }
    ::sync();
  }
  // The sparse file: ten pieces of random data, the rest holes.
  void make_sparse() {
    if (!fs::is_empty(c / "sparse")) return;
    const int fd = ::open((c / "sparse" / "vm.img").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::ftruncate(fd, sparse_size) != 0) throw std::runtime_error("the sparse file");
    std::vector<char> piece(1 << 20);
    for (int p = 0; p < sparse_pieces; ++p) {
      for (char& ch : piece) ch = static_cast<char>(random());
      const off_t at = static_cast<off_t>(sparse_size / sparse_pieces * p) & ~static_cast<off_t>(0xFFFF);
      if (::pwrite(fd, piece.data(), piece.size(), at) != static_cast<ssize_t>(piece.size())) {
        throw std::runtime_error("the sparse file");
      }
    }
    ::close(fd);
    ::sync();
  }
  void make_dense(const char* dir) {
    if (!fs::is_empty(c / dir)) return;
    write_random(c / dir / "big.dat", dense_size, random);
    ::sync();
  }

  static void write_file(const fs::path& path, const char* data, std::size_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, data, size) != static_cast<ssize_t>(size)) throw std::runtime_error("write " + path.string());
    ::close(fd);
  }
  static void write_random(const fs::path& path, long long size, std::mt19937_64& random) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("create " + path.string());
    std::vector<std::uint64_t> chunk((8u << 20) / 8);
    for (long long done = 0; done < size;) {
      for (auto& w : chunk) w = random();
      const std::size_t take = static_cast<std::size_t>(std::min<long long>(8 << 20, size - done));
      if (::write(fd, chunk.data(), take) != static_cast<ssize_t>(take)) throw std::runtime_error("write " + path.string());
      done += static_cast<long long>(take);
    }
    ::close(fd);
  }

  // The small files in c/small again, exactly as made.
  void refill_small() const {
    fs::remove_all(c / "small");
    fs::create_directories(c / "small");
    for (const auto& e : fs::directory_iterator(pristine)) {
      fs::copy_file(e.path(), c / "small" / e.path().filename());
    }
  }
  void empty_target() const {
    fs::remove_all(d);
    fs::create_directories(d);
  }
};

Files& files() {
  static Files f;
  return f;
}

// Runs a program to its end: false when it could not be started or did not succeed.
bool run_program(const std::vector<std::string>& args, std::string& error) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = ::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
  if (spawned != 0) {
    error = args[0] + " could not be started: " + std::strerror(spawned);
    return false;
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    error = args[0] + " failed (status " + std::to_string(status) + ")";
    return false;
  }
  return true;
}

// The wall time of `work`, or nothing with `error` set.
std::optional<double> timed(const std::function<bool(std::string&)>& work, std::string& error) {
  const auto start = Clock::now();
  if (!work(error)) return std::nullopt;
  return bs::seconds_between(start, Clock::now());
}

// CORVINA_BENCH_WRAP: a program (its full path) and its arguments that run Corvina,
// words split at spaces: "/usr/bin/strace -c -f -o /tmp/copy.strace" counts its
// system calls. The figures are then of the wrapped program.
std::vector<std::string> wrapper() {
  std::vector<std::string> words;
  const char* wrap = std::getenv("CORVINA_BENCH_WRAP");
  std::string word;
  for (const char* p = wrap != nullptr ? wrap : ""; ; ++p) {
    if (*p == ' ' || *p == 0) {
      if (!word.empty()) words.push_back(word);
      word.clear();
      if (*p == 0) break;
    } else {
      word += *p;
    }
  }
  return words;
}

// A Corvina session started in C:\DIR, driven with keys.
struct Corvina {
  bs::PtySession session;
  std::string path_line;  // C:\DIR\*.*
  std::string error;

  static bs::ProgramOptions options(const std::string& dir) {
    bs::ProgramOptions o;
    o.argv = wrapper();
    o.argv.insert(o.argv.end(), {CORVINA_BINARY, (files().c / dir).string()});
    o.cwd = (files().c / dir).string();
    o.env = {{"CORVINA_DRIVES", "C=" + files().c.string() + ";D=" + files().d.string()}, {"NO_COLOR", ""}};
    return o;
  }
  explicit Corvina(const std::string& dir) : session(options(dir)) {
    path_line = "C:\\" + dir + "\\*.*";
    for (char& ch : path_line) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  }

  bool shown(const std::string& text, const char* what) {
    return session.finish([&](const bs::ScreenModel& s) { return bs::screen_has(s, text); }, error, what).has_value();
  }
  bool key(std::string_view bytes, const std::string& then_shown, const char* what) {
    return session.press(bytes, [&](const bs::ScreenModel& s) { return bs::screen_has(s, then_shown); }, error, what)
        .has_value();
  }
  // The listing, verify switched as asked, every file marked, the command's prompt
  // answered up to its last key.
  bool prepare(bool verify, int marked, std::string_view command, const std::string& prompt) {
    if (!shown(path_line, "the listing")) return false;
    if (!verify && !(key("\x1b[12~", "Verify - Now On", "F2") && key("\x1b[12~", "Verify - Now Off", "F2 again"))) {
      return false;
    }
    if (!key("\x1bm", " " + std::to_string(marked) + " Marked", "Alt+M")) return false;
    if (!key(command, prompt, "the command's prompt")) return false;
    return true;
  }
  // Types a target one key at a time, each seen on the screen before the next.
  bool type_target(const std::string& target) {
    std::string typed;
    for (char ch : target) {
      typed += ch;
      if (!key(std::string(1, ch), typed, "typing the target")) return false;
    }
    return true;
  }
  // The Enter that starts the work, to the listing with nothing marked.
  std::optional<double> run(const std::string& finished_text) {
    const auto cost = session.press(
        "\r",
        [&](const bs::ScreenModel& s) {
          return bs::screen_has(s, path_line) && bs::screen_has(s, " 0 Marked") && bs::screen_has(s, finished_text);
        },
        error, "the finished listing");
    if (!cost) return std::nullopt;
    return cost->seconds;
  }
};

// Copies (or moves) every file of C:\DIR to D:\ with Corvina.
std::optional<double> corvina_copy(const std::string& dir, int count, bool verify, bool move, std::string& error) {
  Corvina program(dir);
  std::optional<double> seconds;
  if (program.prepare(verify, count, move ? "\x0f" : "\x03", "Enter target") && program.type_target("D:\\")) {
    seconds = program.run(move ? " 0 Files" : "Marked");
  }
  if (!seconds) error = program.error;
  return seconds;
}

std::optional<double> corvina_delete_small(std::string& error) {
  Corvina program("small");
  std::optional<double> seconds;
  if (program.prepare(true, small_files, "\x04", "Press Return to delete")) seconds = program.run(" 0 Files");
  if (!seconds) error = program.error;
  return seconds;
}

std::vector<std::string> small_names(const fs::path& dir) {
  std::vector<std::string> names;
  for (int i = 0; i < small_files; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "f%05d.dat", i);
    names.push_back((dir / name).string());
  }
  return names;
}

// The floor of a verified copy: each file copied and flushed before the next, its
// times kept.
bool copy_and_flush_each(std::string& error) {
  std::vector<char> buffer(64 << 10);
  for (const std::string& from : small_names(files().c / "small")) {
    const fs::path to = files().d / fs::path(from).filename();
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    bool ok = in >= 0 && out >= 0;
    for (ssize_t n = 0; ok && (n = ::read(in, buffer.data(), buffer.size())) > 0;) {
      ok = ::write(out, buffer.data(), static_cast<std::size_t>(n)) == n;
    }
    struct stat st {};
    ok = ok && ::fstat(in, &st) == 0;
    const timespec times[2] = {st.st_atim, st.st_mtim};
    ok = ok && ::futimens(out, times) == 0 && ::fsync(out) == 0;
    if (in >= 0) ::close(in);
    if (out >= 0 && ::close(out) != 0) ok = false;
    if (!ok) {
      error = "the copy-and-flush loop failed on " + from + ": " + std::strerror(errno);
      return false;
    }
  }
  return true;
}

// Whether D:\ holds exactly `names` (file names), each of `size` bytes.
bool target_holds(const std::vector<std::string>& names, long long size, std::string& error) {
  std::size_t found = 0;
  for (const auto& e : fs::directory_iterator(files().d)) {
    ++found;
    if (static_cast<long long>(e.file_size()) != size) {
      error = "the copy " + e.path().string() + " has " + std::to_string(e.file_size()) + " bytes";
      return false;
    }
  }
  if (found != names.size()) {
    error = "the target holds " + std::to_string(found) + " files, not " + std::to_string(names.size());
    return false;
  }
  return true;
}

// One figure: `rounds` rounds of `ours` and `theirs` in turn, each after `before`.
struct Pair {
  std::vector<double> ours, theirs;
  std::string error;
};
Pair rounds(int count, const std::function<void()>& before, const std::function<std::optional<double>(std::string&)>& ours,
            const std::function<std::optional<double>(std::string&)>& theirs,
            const std::function<bool(std::string&)>& check) {
  Pair p;
  for (int r = 0; r < count && p.error.empty(); ++r) {
    for (int side = 0; side < 2 && p.error.empty(); ++side) {
      const bool corvina_turn = (side == 0) == (r % 2 == 0);
      before();
      ::sync();
      const auto t = corvina_turn ? ours(p.error) : theirs(p.error);
      if (!t) {
        if (p.error.empty()) p.error = "no time";
        break;
      }
      if (!check(p.error)) {
        p.error = std::string(corvina_turn ? "Corvina: " : "the peer: ") + p.error;
        break;
      }
      (corvina_turn ? p.ours : p.theirs).push_back(*t);
    }
  }
  return p;
}

void add_ratio(bs::Table& table, const std::string& figure, const Pair& p, const std::string& peer, double goal,
               const std::string& extra_goal = "", bool extra_met = true) {
  if (!p.error.empty()) {
    table.failed(figure, p.error);
    return;
  }
  const double ours = bs::median(p.ours);
  const double theirs = bs::median(p.theirs);
  const double ratio = ours / theirs;
  bs::TableRow row;
  row.figure = figure;
  row.corvina = bs::secs(ours);
  row.peer = peer + " " + bs::secs(theirs);
  row.ratio = bs::ratio_text(ratio);
  row.goal = "<= " + bs::fixed(goal, 2) + extra_goal;
  row.met = ratio <= goal && extra_met;
  table.add(row);
}

long long allocated_bytes(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return -1;
  return static_cast<long long>(st.st_blocks) * 512;
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  // Only the groups named, when any are: small (the 2,000 and 20,000 files, verify
  // off), verified (2,000, verify on), delete, sparse, dense, move.
  const auto wanted = [&](std::string_view group) {
    if (argc < 2) return true;
    for (int i = 1; i < argc; ++i) {
      if (group == argv[i]) return true;
    }
    return false;
  };
  Files& f = files();
  bs::Table table;
  const char* rounds_asked = std::getenv("CORVINA_BENCH_ROUNDS");
  const int small_rounds = rounds_asked != nullptr ? std::max(1, std::atoi(rounds_asked)) : 5;
  const int big_rounds = rounds_asked != nullptr ? small_rounds : 3;
  // The 1 GiB copies vary most from run to run on a shared machine (the page cache
  // and the disk's write-back are everyone's): more rounds for their medians.
  const int dense_rounds = rounds_asked != nullptr ? small_rounds : 5;
  const auto empty = [&] { f.empty_target(); };
  const auto refill = [&] {
    f.empty_target();
    f.refill_small();
  };
  const std::vector<std::string> small = small_names(f.c / "small");
  const auto small_copied = [&](std::string& e) { return target_holds(small, small_bytes, e); };

  if (wanted("small") || wanted("verified") || wanted("delete")) {
    f.make_small();
    f.refill_small();
  }
  if (wanted("small")) {
    f.make_many();
    std::vector<std::string> cp = {"cp", "-p", "-t", f.d.string()};
    cp.insert(cp.end(), small.begin(), small.end());
    const Pair p = rounds(
        small_rounds, empty, [](std::string& e) { return corvina_copy("small", small_files, false, false, e); },
        [&](std::string& e) { return timed([&](std::string& e2) { return run_program(cp, e2); }, e); }, small_copied);
    add_ratio(table, "copy 2,000 marked 4 KB files, verify off", p, "cp -p", 1.25);
    // The same ten times over: the growth, against the 2,000 figure; and the growth
    // of `cp -p` on the same files beside it, which shows what the file system's own
    // work on a larger folder adds.
    std::vector<std::string> cp_many = {"cp", "-p", "-t", f.d.string()};
    for (const auto& e : fs::directory_iterator(f.c / "many")) cp_many.push_back(e.path().string());
    std::vector<double> many;
    std::vector<double> peer_many;
    std::string error = p.error;
    for (int r = 0; r < big_rounds && error.empty(); ++r) {
      for (int side = 0; side < 2 && error.empty(); ++side) {
        f.empty_target();
        ::sync();
        const bool corvina_turn = (side == 0) == (r % 2 == 0);
        const auto t = corvina_turn ? corvina_copy("many", many_files, false, false, error)
                                    : timed([&](std::string& e2) { return run_program(cp_many, e2); }, error);
        if (t && fs::is_empty(f.d)) error = "nothing was copied";
        if (t && error.empty()) (corvina_turn ? many : peer_many).push_back(*t);
      }
    }
    if (!error.empty()) {
      table.failed("copy 20,000 marked 4 KB files, verify off", error);
    } else {
      const double ratio = bs::median(many) / bs::median(p.ours);
      table.add({"copy 20,000 marked 4 KB files, verify off (growth)", bs::secs(bs::median(many)),
                 "Corvina 2,000 " + bs::secs(bs::median(p.ours)), bs::ratio_text(ratio), "<= 11", ratio <= 11, ""});
      const double peer_ratio = bs::median(peer_many) / bs::median(p.theirs);
      table.add({"  cp -p from 2,000 to 20,000 (its growth, reported)", "",
                 "cp -p " + bs::secs(bs::median(peer_many)) + " / " + bs::secs(bs::median(p.theirs)),
                 bs::ratio_text(peer_ratio), "reported", true, ""});
    }
  }
  if (wanted("verified")) {
    const Pair p = rounds(
        small_rounds, empty, [](std::string& e) { return corvina_copy("small", small_files, true, false, e); },
        [](std::string& e) { return timed(copy_and_flush_each, e); }, small_copied);
    add_ratio(table, "copy 2,000 marked 4 KB files, verify on", p, "copy+fsync loop", 1.25);
  }
  if (wanted("delete")) {
    std::vector<std::string> rm = {"rm", "--"};
    rm.insert(rm.end(), small.begin(), small.end());
    const Pair p = rounds(
        small_rounds, refill, [](std::string& e) { return corvina_delete_small(e); },
        [&](std::string& e) { return timed([&](std::string& e2) { return run_program(rm, e2); }, e); },
        [&](std::string& e) {
          if (fs::is_empty(f.c / "small")) return true;
          e = "files are left in the folder";
          return false;
        });
    add_ratio(table, "delete 2,000 marked files", p, "rm", 1.25);
  }
  if (wanted("delete")) f.refill_small();

  if (wanted("sparse")) {
    f.make_sparse();
    const fs::path copy = f.d / "vm.img";
    const long long data = static_cast<long long>(sparse_pieces) << 20;
    long long worst = 0;
    const Pair p = rounds(
        big_rounds, empty, [](std::string& e) { return corvina_copy("sparse", 1, false, false, e); },
        [&](std::string& e) {
          return timed([&](std::string& e2) { return run_program({"cp", (f.c / "sparse" / "vm.img").string(), copy.string()}, e2); }, e);
        },
        [&](std::string& e) {
          if (!target_holds({"vm.img"}, sparse_size, e)) return false;
          worst = std::max(worst, allocated_bytes(copy));
          return true;
        });
    const bool small_enough = worst <= data + (1 << 20);
    add_ratio(table, "copy a 5 GB sparse file of 10 MB data, verify off", p, "cp", 2.0,
              ", alloc <= 11 MiB", small_enough);
    if (p.error.empty()) {
      bs::TableRow row;
      row.figure = "  allocated by the copy (the most of any run)";
      row.corvina = bs::fixed(static_cast<double>(worst) / (1 << 20), 1) + " MiB";
      row.peer = "data " + bs::fixed(static_cast<double>(data) / (1 << 20), 0) + " MiB";
      row.goal = "<= data + 1 MiB";
      row.met = small_enough;
      table.add(row);
    }
  }
  if (wanted("dense")) {
    f.make_dense("dense");
    const fs::path copy = f.d / "big.dat";
    const auto copied = [&](std::string& e) { return target_holds({"big.dat"}, dense_size, e); };
    const std::string source = (f.c / "dense" / "big.dat").string();
    const Pair off = rounds(
        dense_rounds, empty, [](std::string& e) { return corvina_copy("dense", 1, false, false, e); },
        [&](std::string& e) { return timed([&](std::string& e2) { return run_program({"cp", source, copy.string()}, e2); }, e); },
        copied);
    add_ratio(table, "copy a 1 GiB file, verify off", off, "cp", 1.1);
    const Pair on = rounds(
        dense_rounds, empty, [](std::string& e) { return corvina_copy("dense", 1, true, false, e); },
        [&](std::string& e) {
          return timed(
              [&](std::string& e2) { return run_program({"cp", source, copy.string()}, e2) && run_program({"sync", copy.string()}, e2); },
              e);
        },
        copied);
    add_ratio(table, "copy a 1 GiB file, verify on", on, "cp + sync", 1.1);
  }
  if (wanted("move")) {
    f.make_dense("move");
    const fs::path home = f.c / "move" / "big.dat";
    const fs::path moved = f.d / "big.dat";
    // Each run starts with the file back where it was.
    const auto back = [&] {
      if (fs::exists(moved)) fs::rename(moved, home);
      f.empty_target();
    };
    const Pair p = rounds(
        big_rounds * 2, back, [](std::string& e) { return corvina_copy("move", 1, true, true, e); },
        [&](std::string& e) { return timed([&](std::string& e2) { return run_program({"mv", home.string(), moved.string()}, e2); }, e); },
        [&](std::string& e) {
          if (!fs::exists(home) && target_holds({"big.dat"}, dense_size, e)) return true;
          if (e.empty()) e = "the source is still there";
          return false;
        });
    back();
    add_ratio(table, "move a 1 GiB file within one file system", p, "mv", 1.1);
  }
  return table.report();
}
