// The built program (build/corvina) beside nnn and mc, each in its own 80x25
// pseudo-terminal that plays tmux (tmux-256color, no left and right margins), on the
// same folders in the same run, timed on the wall clock as a user meets them: from
// the start of the process (or from the key) to the last byte of the finished screen.
// Rounds alternate which program goes first; the figures are medians.
//
// - first frame in folders of 200, 10,000 and 30,000 files (warm cache), against nnn
//   (goal: at most 1x); in 100,000 entries as well, where Corvina's listing holds
//   32,767 rows and says so, and nnn lists them all: reported, not compared;
// - peak resident memory in the 100,000-entry folder against nnn's there (goal: at
//   most; not like for like, as Corvina lists 32,767 of the entries and nnn all), the
//   same in the 30,000-file folder, where both list every entry (goal: at most), and
//   what Corvina holds after leaving it for a 50-file subdirectory against
//   what it holds when started there (goal: at most 2 MB more);
// - Ctrl+G into that 50-file subdirectory against nnn's Enter on it: time and bytes
//   (goals: at most nnn's);
// - terminal bytes for one key in the 10,000-file folder: a Down that scrolls (goal:
//   at most nnn's), PgDn (goal: at most mc's), a letter that takes the bar to a row
//   inside the window (goal: at most 2x nnn's plain Down inside the window);
// - idle: bytes and CPU time in two seconds after the first frame (goal: 0 and 0).
//
// A peer that cannot be started, or whose screen never comes, fails its figures
// with the reason; it never gives a figure.
//
//   build/bench_browser
#include <dirent.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bench/bench_files.h"
#include "bench/bench_table.h"
#include "bench/pty_session.h"

namespace {

namespace bs = corvina::bench_support;
namespace fs = std::filesystem;
using bs::Clock;
using bs::Cost;
using bs::PtySession;
using bs::ScreenModel;

constexpr const char* message_prompt = "Press any key to continue";
constexpr int corvina_rows = 32'767;  // the most the listing holds

struct Folder {
  const char* name;
  int files;
  int rounds;
};
constexpr Folder folders[] = {{"N200", 200, 9}, {"N10000", 10'000, 7}, {"N30000", 30'000, 5}, {"HUGE", 99'999, 3}};
// 10,000 files whose names start with every letter in turn, for the letter search.
constexpr const char* letters_folder = "L10000";

struct Files {
  bs::BenchFolder root;
  fs::path home = fs::path(root.path()) / "home";
  std::string small_name = "B50";  // the 50-file subdirectory of HUGE
  Files() {
    fs::create_directories(home);
    for (const Folder& f : folders) bs::make_files(path(f.name), f.files);
    fs::create_directories(path(letters_folder));
    for (int i = 0; i < 10'000; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "%c%07d.txt", 'B' + (i * 7) % 24, i);
      std::ofstream(path(letters_folder) + "/" + name) << i;
    }
    place_small();
  }
  std::string path(const std::string& name) const { return root.path() + "/" + name; }
  std::string small() const { return path("HUGE/" + small_name); }

  // The subdirectory where Corvina's listing of HUGE holds it: among the first
  // entries the directory gives. Its name is chosen so (the order of a directory
  // follows the names), and it is the only name starting with B.
  void place_small() {
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::string name = "B" + std::to_string(50 + attempt);
      fs::create_directories(path("HUGE/" + name));
      int position = 0;
      int found = -1;
      if (DIR* d = ::opendir(path("HUGE").c_str())) {
        while (const dirent* e = ::readdir(d)) {
          if (name == e->d_name) found = position;
          ++position;
        }
        ::closedir(d);
      }
      if (found >= 0 && found < corvina_rows - 1000) {
        small_name = name;
        bs::make_files(small(), 50);
        return;
      }
      fs::remove(path("HUGE/" + name));
    }
    throw std::runtime_error("no place for the small folder in the first rows of HUGE");
  }
};

Files& files() {
  static Files f;
  return f;
}

// A program to measure: how to start it in a folder, how its first frame and its
// frame of the small folder look.
struct Program {
  std::string name;
  std::string path;  // empty: not installed
  std::vector<std::string> args;
  std::vector<std::pair<std::string, std::string>> env;

  bs::ProgramOptions options(const std::string& dir) const {
    bs::ProgramOptions o;
    o.argv = {path};
    o.argv.insert(o.argv.end(), args.begin(), args.end());
    o.argv.push_back(dir);
    o.cwd = dir;
    o.env = env;
    o.env.emplace_back("PWD", dir);
    o.env.emplace_back("HOME", files().home.string());
    o.term = "tmux-256color";
    o.left_right_margins = false;
    return o;
  }
};

Program corvina() {
  Program p{"Corvina", CORVINA_BINARY, {}, {{"CORVINA_DRIVES", "C=" + files().root.path()}, {"NO_COLOR", ""}}};
  return p;
}
Program nnn() { return Program{"nnn", bs::on_path("nnn"), {}, {{"NNN_OPTS", ""}, {"NNN_COLORS", ""}}}; }
// mc keeps a folder of its own under TMPDIR; it goes with the benchmark's files.
Program mc() {
  return Program{"mc", bs::on_path("mc"), {"-u"}, {{"MC_HOME", files().home.string()}, {"TMPDIR", files().home.string()}}};
}

// A memory figure of a running program: a program that has ended, or whose figures
// cannot be read, gives no figure but the reason, never 0 kB.
bool add_memory_kb(pid_t pid, std::string_view key, const std::string& who, std::vector<double>& into,
                   std::string& error) {
  const long kb = bs::status_kb(pid, key);
  if (kb <= 0) {
    error = who + ": no " + std::string(key) + " in /proc/" + std::to_string(pid) + "/status (has it ended?)";
    return false;
  }
  into.push_back(static_cast<double>(kb));
  return true;
}

// The listing of the bench files is on the screen: a window full of their rows.
bool listing_shown(const ScreenModel& s) { return bs::rows_with(s, "txt") >= 12; }

// A started program with its first frame finished, or the reason it is not.
struct Started {
  std::unique_ptr<PtySession> session;
  Cost first;
  std::string error;
};
Started start(const Program& p, const std::string& dir, const bs::ScreenTest& first_frame) {
  Started s;
  if (p.path.empty()) {
    s.error = p.name + " is not installed (scripts/deps bench installs it)";
    return s;
  }
  try {
    s.session = std::make_unique<PtySession>(p.options(dir));
  } catch (const std::exception& e) {
    s.error = p.name + " could not be started: " + e.what();
    return s;
  }
  const auto cost = s.session->finish(first_frame, s.error, p.name + " first frame");
  if (cost) s.first = *cost;
  if (!cost) s.session.reset();
  return s;
}

bs::ScreenTest first_frame_of(const Program& p, const Folder& f) {
  if (p.name == "Corvina" && f.files > corvina_rows) return [](const ScreenModel& s) { return bs::screen_has(s, message_prompt); };
  return listing_shown;
}

// A key that wrote something, to the end of what it wrote.
bs::ScreenTest wrote_since(const PtySession& s) {
  const long long before = s.bytes();
  return [&s, before](const ScreenModel&) { return s.bytes() > before; };
}
std::optional<Cost> press(PtySession& s, const std::string& key, std::string& error, const std::string& what) {
  return s.press(key, wrote_since(s), error, what);
}

std::string bytes_text(double b) { return bs::fixed(b, 0) + " B"; }
std::string kb_text(double kb) { return bs::fixed(kb / 1024, 1) + " MB"; }

void first_frames(bs::Table& table, std::vector<double>& idle_bytes, std::vector<double>& idle_cpu,
                  std::vector<double>& nnn_idle_bytes) {
  const Program ours = corvina();
  const Program peer = nnn();
  for (const Folder& f : folders) {
    const std::string dir = files().path(f.name);
    std::vector<double> a, b;
    std::string error;
    // One run of each first, to warm the cache; then the rounds.
    for (int r = -1; r < f.rounds && error.empty(); ++r) {
      for (int side = 0; side < 2 && error.empty(); ++side) {
        const bool corvina_turn = (side == 0) == (r % 2 == 0);
        const Program& p = corvina_turn ? ours : peer;
        Started s = start(p, dir, first_frame_of(p, f));
        if (!s.session) {
          error = s.error;
          break;
        }
        if (r >= 0) (corvina_turn ? a : b).push_back(s.first.seconds);
        if (r >= 0 && f.files == 10'000) {
          const double cpu = bs::cpu_seconds(s.session->pid());
          const double idle = static_cast<double>(s.session->bytes_during(std::chrono::milliseconds(2000)));
          if (corvina_turn) {
            idle_bytes.push_back(idle);
            idle_cpu.push_back(bs::cpu_seconds(s.session->pid()) - cpu);
          } else {
            nnn_idle_bytes.push_back(idle);
          }
        }
      }
    }
    std::string figure = "first frame, " + std::to_string(f.files + (f.files == 99'999 ? 1 : 0)) + " files";
    if (!error.empty()) {
      table.failed(figure, error);
      continue;
    }
    const double ratio = bs::median(a) / bs::median(b);
    bs::TableRow row{figure, bs::ms(bs::median(a)), "nnn " + bs::ms(bs::median(b)), bs::ratio_text(ratio), "<= 1",
                     ratio <= 1.0, ""};
    if (f.files > corvina_rows) {
      row.figure += " (NOT like for like: Corvina 32,767 rows, nnn all)";
      row.goal = "reported";
      row.met = true;
    }
    table.add(row);
  }
}

// Peak resident memory once the first frame of the 30,000-file folder is finished,
// where both programs list every entry: the like-for-like figure beside HUGE's.
void peak_like_for_like(bs::Table& table) {
  const Program ours = corvina();
  const Program peer = nnn();
  const Folder& f = folders[2];
  const std::string figure = "peak resident in 30,000 files (like for like: both list all 30,000)";
  std::vector<double> our_peak, their_peak;
  std::string error;
  for (int r = 0; r < 3 && error.empty(); ++r) {
    for (int side = 0; side < 2 && error.empty(); ++side) {
      const bool corvina_turn = (side == 0) == (r % 2 == 0);
      const Program& p = corvina_turn ? ours : peer;
      Started s = start(p, files().path(f.name), first_frame_of(p, f));
      if (!s.session) {
        error = s.error;
        break;
      }
      if (!add_memory_kb(s.session->pid(), "VmHWM", p.name, corvina_turn ? our_peak : their_peak, error)) break;
    }
  }
  if (!error.empty()) {
    table.failed(figure, error);
    return;
  }
  const double ours_kb = bs::median(our_peak), theirs_kb = bs::median(their_peak);
  table.add({figure, kb_text(ours_kb), "nnn " + kb_text(theirs_kb), bs::ratio_text(ours_kb / theirs_kb), "<= 1",
             ours_kb <= theirs_kb, ""});
}

// Memory and Ctrl+G in HUGE.
void huge_folder(bs::Table& table) {
  const Program ours = corvina();
  const Program peer = nnn();
  const std::string huge = files().path("HUGE");
  const std::string small_row = files().small_name;
  std::vector<double> our_time, their_time, our_bytes, their_bytes, our_peak, their_peak, left, small_start;
  std::string error;
  const auto in_small = [&](const ScreenModel& s) {
    return bs::screen_has(s, "\\HUGE\\" + small_row + "\\*.*") && listing_shown(s);
  };
  const auto nnn_in_small = [&](const ScreenModel& s) { return bs::screen_has(s, "/HUGE/" + small_row) && listing_shown(s); };
  for (int r = 0; r < 3 && error.empty(); ++r) {
    for (int side = 0; side < 2 && error.empty(); ++side) {
      const bool corvina_turn = (side == 0) == (r % 2 == 0);
      if (corvina_turn) {
        Started s = start(ours, huge, [](const ScreenModel& m) { return bs::screen_has(m, message_prompt); });
        if (!s.session) {
          error = s.error;
          break;
        }
        PtySession& p = *s.session;
        // Answer the message, then the letter takes the bar to the subdirectory.
        if (!p.press(" ", listing_shown, error, "Corvina listing of HUGE") || !press(p, "B", error, "Corvina: B")) break;
        if (!add_memory_kb(p.pid(), "VmHWM", "Corvina in HUGE", our_peak, error)) break;
        const auto go = p.press("\x07", in_small, error, "Corvina: Ctrl+G into " + small_row);
        if (!go) break;
        our_time.push_back(go->seconds);
        our_bytes.push_back(static_cast<double>(go->bytes));
        if (!add_memory_kb(p.pid(), "VmRSS", "Corvina after leaving HUGE", left, error)) break;
        Started fresh = start(ours, files().small(), listing_shown);
        if (!fresh.session) {
          error = fresh.error;
          break;
        }
        if (!add_memory_kb(fresh.session->pid(), "VmRSS", "Corvina started in the small folder", small_start, error)) break;
      } else {
        Started s = start(peer, huge, listing_shown);
        if (!s.session) {
          error = s.error;
          break;
        }
        PtySession& p = *s.session;
        if (!add_memory_kb(p.pid(), "VmHWM", "nnn in HUGE", their_peak, error)) break;
        // Directories come first in nnn: the cursor starts on the subdirectory.
        const auto go = p.press("\r", nnn_in_small, error, "nnn: Enter into " + small_row);
        if (!go) break;
        their_time.push_back(go->seconds);
        their_bytes.push_back(static_cast<double>(go->bytes));
      }
    }
  }
  if (!error.empty()) {
    table.failed("peak resident memory in 100,000 entries", error);
    table.failed("Ctrl+G into a 50-file folder of 100,000 entries", error);
    return;
  }
  const double ours_kb = bs::median(our_peak), theirs_kb = bs::median(their_peak);
  table.add({"peak resident in 100,000 entries (NOT like for like: Corvina lists 32,767 rows, nnn all 100,000)",
             kb_text(ours_kb), "nnn " + kb_text(theirs_kb), bs::ratio_text(ours_kb / theirs_kb), "<= 1",
             ours_kb <= theirs_kb, ""});
  const double back = bs::median(left) - bs::median(small_start);
  table.add({"resident after leaving it, over a fresh start there", (back >= 0 ? "+" : "") + bs::fixed(back / 1024, 1) + " MB",
             "", "", "<= +2 MB", back <= 2048, ""});
  const double t = bs::median(our_time), pt = bs::median(their_time);
  table.add({"Ctrl+G into a 50-file folder of 100,000: time", bs::ms(t), "nnn " + bs::ms(pt), bs::ratio_text(t / pt), "<= 1",
             t <= pt, ""});
  const double by = bs::median(our_bytes), pby = bs::median(their_bytes);
  table.add({"Ctrl+G into a 50-file folder of 100,000: bytes", bytes_text(by), "nnn " + bytes_text(pby),
             bs::ratio_text(by / pby), "<= 1", by <= pby, ""});
}

// Bytes per key in the 10,000-file folder.
struct KeyBytes {
  std::vector<double> down_inside, down_scrolls, page_down, letter;
  std::string error;
};

// Corvina's letter search, each letter chosen from the screen so that the bar lands
// at least two rows further down inside the window: the first row below the bar whose
// name starts with a letter no row between them starts with. The bar starts on the
// window's first row.
void letter_search(PtySession& session, KeyBytes& k) {
  constexpr int first_row = 7, last_row = 22, name_column = 3;
  const auto initial = [&](int row) { return session.screen().cell(row, name_column).ch; };
  int bar = first_row;
  while (k.error.empty()) {
    int target = -1;
    for (int row = bar + 2; row <= last_row && target < 0; ++row) {
      const char32_t c = initial(row);
      if (c < U'B' || c > U'Z' || c == U'C') continue;  // not a file's name (A and C are drives)
      bool earlier = false;
      for (int between = bar + 1; between < row; ++between) earlier = earlier || initial(between) == c;
      if (!earlier) target = row;
    }
    if (target < 0) break;
    const std::string top = session.screen().row_text(first_row);
    const auto cost = press(session, std::string(1, static_cast<char>(initial(target))), k.error, "Corvina: a letter");
    if (!cost) return;
    if (session.screen().row_text(first_row) != top) break;  // it scrolled: not inside the window
    k.letter.push_back(static_cast<double>(cost->bytes));
    bar = target;
  }
  if (k.error.empty() && k.letter.empty()) k.error = "no letter landed inside the window";
}

KeyBytes key_bytes(const Program& p, bool letters) {
  KeyBytes k;
  Started s = start(p, files().path(letters ? letters_folder : "N10000"), listing_shown);
  if (!s.session) {
    k.error = s.error;
    return k;
  }
  PtySession& session = *s.session;
  std::string& error = k.error;
  const auto once = [&](VTermKey key, std::vector<double>* into, const char* what) {
    const auto cost = press(session, session.key_bytes(key), error, p.name + ": " + what);
    if (cost && into != nullptr) into->push_back(static_cast<double>(cost->bytes));
    return cost.has_value();
  };
  if (letters) {
    letter_search(session, k);
    return k;
  }
  if (!once(VTERM_KEY_DOWN, &k.down_inside, "Down inside the window")) return k;
  for (int i = 0; i < 40; ++i) {
    if (!once(VTERM_KEY_DOWN, nullptr, "Down")) return k;
  }
  for (int i = 0; i < 5; ++i) {
    if (!once(VTERM_KEY_DOWN, &k.down_scrolls, "Down that scrolls")) return k;
  }
  for (int i = 0; i < 3; ++i) {
    if (!once(VTERM_KEY_PAGEDOWN, &k.page_down, "PgDn")) return k;
  }
  return k;
}

void per_key(bs::Table& table) {
  const KeyBytes ours = key_bytes(corvina(), false);
  const KeyBytes letters = key_bytes(corvina(), true);
  const KeyBytes n = key_bytes(nnn(), false);
  const KeyBytes m = key_bytes(mc(), false);
  const auto add = [&](const std::string& figure, const KeyBytes& c, std::vector<double> KeyBytes::*ours_field,
                       const KeyBytes& peer, const std::string& peer_name, std::vector<double> KeyBytes::*peer_field,
                       double factor) {
    const std::string& why = !c.error.empty() ? c.error : peer.error;
    if (!why.empty()) {
      table.failed(figure, why);
      return;
    }
    const double a = bs::median(c.*ours_field), b = bs::median(peer.*peer_field);
    table.add({figure, bytes_text(a), peer_name + " " + bytes_text(b), bs::ratio_text(a / b),
               "<= " + bs::fixed(factor, 0), a <= b * factor, ""});
  };
  add("bytes, Down that scrolls (10,000 files, tmux)", ours, &KeyBytes::down_scrolls, n, "nnn", &KeyBytes::down_scrolls, 1);
  add("bytes, PgDn (10,000 files, tmux)", ours, &KeyBytes::page_down, m, "mc", &KeyBytes::page_down, 1);
  add("bytes, letter to a row in the window", letters, &KeyBytes::letter, n, "nnn Down", &KeyBytes::down_inside, 2);
  add("bytes, Down inside the window (reported)", ours, &KeyBytes::down_inside, n, "nnn", &KeyBytes::down_inside, 1);
  if (ours.error.empty() && n.error.empty() && m.error.empty()) {
    std::printf("bytes per key, medians: Down inside %s, scrolling %s, PgDn %s | nnn %s, %s, %s | mc %s, %s, %s\n",
                bytes_text(bs::median(ours.down_inside)).c_str(), bytes_text(bs::median(ours.down_scrolls)).c_str(),
                bytes_text(bs::median(ours.page_down)).c_str(), bytes_text(bs::median(n.down_inside)).c_str(),
                bytes_text(bs::median(n.down_scrolls)).c_str(), bytes_text(bs::median(n.page_down)).c_str(),
                bytes_text(bs::median(m.down_inside)).c_str(), bytes_text(bs::median(m.down_scrolls)).c_str(),
                bytes_text(bs::median(m.page_down)).c_str());
  }
}

}  // namespace

// With no argument every part; with names (first, huge, keys), only those.
int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const auto wanted = [&](const char* part) {
    if (argc < 2) return true;
    for (int i = 1; i < argc; ++i) {
      if (std::string(argv[i]) == part) return true;
    }
    return false;
  };
  files();
  bs::Table table;
  if (wanted("first")) {
    std::vector<double> idle_bytes, idle_cpu, nnn_idle;
    first_frames(table, idle_bytes, idle_cpu, nnn_idle);
    // A side without its idle figure (a start that failed) fails the row: no 0 B for it.
    if (idle_bytes.empty() || nnn_idle.empty()) {
      table.failed("idle 2 s after the first frame: bytes, CPU", "no idle figure of both programs (see above)");
    } else {
      const double b = bs::median(idle_bytes), cpu = bs::median(idle_cpu);
      table.add({"idle 2 s after the first frame: bytes, CPU", bytes_text(b) + ", " + bs::ms(cpu),
                 "nnn " + bytes_text(bs::median(nnn_idle)), "", "0 B, 0 ms", b == 0 && cpu == 0, ""});
    }
  }
  if (wanted("huge")) {
    peak_like_for_like(table);
    huge_folder(table);
  }
  if (wanted("keys")) per_key(table);
  return table.report();
}
