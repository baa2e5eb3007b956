#pragma once
// The one table every end-to-end benchmark reports in: figure, Corvina, peer, ratio,
// goal, met. Each program prints its own rows; with CORVINA_BENCH_TABLE set to a
// file it also appends them there, tab-separated, for scripts/bench to print the
// rows of every benchmark as one table. A row whose figure could not be measured
// (a peer that did not start or wrote nothing, a screen that never came) says why
// and counts as not met: it never gives a figure.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace corvina::bench_support {

struct TableRow {
  std::string figure;
  std::string corvina;  // the measured value with its unit
  std::string peer;     // the peer's value, named ("nnn 49 ms")
  std::string ratio;    // Corvina / peer, or empty where the goal is not a ratio
  std::string goal;
  bool met = false;
  std::string failure;  // why nothing was measured; the row then has no figures
};

class Table {
 public:
  void add(TableRow row) {
    std::printf("  %s: %s%s%s\n", row.figure.c_str(), row.corvina.c_str(), row.peer.empty() ? "" : " / ",
                row.peer.c_str());
    rows_.push_back(std::move(row));
  }
  void failed(std::string figure, std::string why) {
    std::printf("  %s: FAILED: %s\n", figure.c_str(), why.c_str());
    TableRow row;
    row.figure = std::move(figure);
    row.failure = std::move(why);
    rows_.push_back(std::move(row));
  }
  bool all_met() const {
    for (const TableRow& r : rows_) {
      if (!r.met) return false;
    }
    return true;
  }

  // A row that only reports a figure sets no goal, so it is neither met nor missed.
  static const char* verdict(const TableRow& r) {
    if (r.goal == "reported") return "-";
    return r.met ? "met" : "NOT MET";
  }

  // Prints the rows (and appends them to CORVINA_BENCH_TABLE); the exit status of
  // the benchmark: 0 when every goal was met.
  int report() const {
    std::printf("\n%-58s %-16s %-22s %-7s %-14s %s\n", "figure", "Corvina", "peer", "ratio", "goal", "met");
    for (const TableRow& r : rows_) {
      if (!r.failure.empty()) {
        std::printf("%-58s FAILED: %s\n", r.figure.c_str(), r.failure.c_str());
      } else {
        std::printf("%-58s %-16s %-22s %-7s %-14s %s\n", r.figure.c_str(), r.corvina.c_str(), r.peer.c_str(),
                    r.ratio.c_str(), r.goal.c_str(), verdict(r));
      }
    }
    if (const char* path = std::getenv("CORVINA_BENCH_TABLE"); path != nullptr && *path != '\0') {
      if (std::FILE* out = std::fopen(path, "a")) {
        for (const TableRow& r : rows_) {
          if (!r.failure.empty()) {
            std::fprintf(out, "%s\tFAILED: %s\t\t\t\tNOT MET\n", r.figure.c_str(), one_line(r.failure).c_str());
          } else {
            std::fprintf(out, "%s\t%s\t%s\t%s\t%s\t%s\n", r.figure.c_str(), r.corvina.c_str(), r.peer.c_str(),
                         r.ratio.c_str(), r.goal.c_str(), verdict(r));
          }
        }
        std::fclose(out);
      }
    }
    return all_met() ? 0 : 1;
  }

 private:
  static std::string one_line(std::string s) {
    const std::size_t nl = s.find('\n');
    if (nl != std::string::npos) s.resize(nl);
    return s;
  }
  std::vector<TableRow> rows_;
};

inline std::string fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}
inline std::string ms(double seconds) { return fixed(seconds * 1e3, seconds < 0.01 ? 2 : 1) + " ms"; }
inline std::string secs(double seconds) { return fixed(seconds, seconds < 1 ? 3 : 2) + " s"; }
inline std::string ratio_text(double ratio) { return fixed(ratio, 2); }

}  // namespace corvina::bench_support
