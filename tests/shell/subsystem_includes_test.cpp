// The subsystems include each other without a cycle. The shell is two floors: its
// ground floor (the program-wide values, the work regions, the beep and the fatal
// exit) stands on the platform alone and carries every other subsystem; the program
// entry and the shell loop stand on all of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace corvina::test {
namespace {

namespace fs = std::filesystem;

const char* const subsystems[] = {"platform", "shell", "ui", "listing", "browser", "fileops", "view", "errors"};
const char* const shell_ground_floor[] = {"shell/program_values", "shell/work_regions", "shell/beep",
                                          "shell/fatal_exit"};

// The node of a source file: its subsystem, with the shell's two floors apart.
std::string node_of(const std::string& relative) {
  const std::string stem = relative.substr(0, relative.rfind('.'));
  if (std::find(std::begin(shell_ground_floor), std::end(shell_ground_floor), stem) != std::end(shell_ground_floor)) {
    return "shell (ground floor)";
  }
  return relative.substr(0, relative.find('/'));
}

struct edge_example {
  std::string from_file;
  std::string included;
};
using include_graph = std::map<std::string, std::map<std::string, edge_example>>;

include_graph read_includes() {
  const fs::path root = CORVINA_SOURCE_DIR;
  const std::regex include_line(R"re(^\s*#\s*include\s*"([a-z_]+/[^"]+)")re");
  include_graph graph;
  for (const char* sub : subsystems) {
    if (!fs::exists(root / sub)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root / sub)) {
      const std::string ext = entry.path().extension().string();
      if (ext != ".h" && ext != ".cpp") continue;
      const std::string relative = fs::relative(entry.path(), root).generic_string();
      std::ifstream in(entry.path());
      std::string line;
      std::smatch match;
      while (std::getline(in, line)) {
        if (!std::regex_search(line, match, include_line)) continue;
        const std::string from = node_of(relative);
        const std::string to = node_of(match[1].str());
        if (from != to) graph[from].emplace(to, edge_example{relative, match[1].str()});
      }
    }
  }
  return graph;
}

// A cycle through `node`, as the nodes on it, or nothing.
bool find_cycle(const include_graph& graph, const std::string& node, std::vector<std::string>& path,
                std::set<std::string>& done) {
  if (const auto on_path = std::find(path.begin(), path.end(), node); on_path != path.end()) {
    path.erase(path.begin(), on_path);
    path.push_back(node);
    return true;
  }
  if (done.count(node) != 0) return false;
  path.push_back(node);
  if (const auto out = graph.find(node); out != graph.end()) {
    for (const auto& [to, example] : out->second) {
      if (find_cycle(graph, to, path, done)) return true;
    }
  }
  path.pop_back();
  done.insert(node);
  return false;
}

TEST(SubsystemIncludes, FormNoCycle) {
  const include_graph graph = read_includes();
  ASSERT_FALSE(graph.empty()) << "no sources found under " << CORVINA_SOURCE_DIR;
  std::set<std::string> done;
  for (const auto& [node, edges] : graph) {
    std::vector<std::string> path;
    if (!find_cycle(graph, node, path, done)) continue;
    std::string shown;
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
      const edge_example& e = graph.at(path[i]).at(path[i + 1]);
      shown += "\n  " + path[i] + " -> " + path[i + 1] + " (" + e.from_file + " includes " + e.included + ")";
    }
    ADD_FAILURE() << "include cycle:" << shown;
    return;
  }
}

TEST(SubsystemIncludes, TheShellsGroundFloorStandsOnThePlatformAlone) {
  const include_graph graph = read_includes();
  const auto out = graph.find("shell (ground floor)");
  ASSERT_NE(out, graph.end());
  for (const auto& [to, example] : out->second) {
    EXPECT_EQ(to, "platform") << example.from_file << " includes " << example.included;
  }
}

}  // namespace
}  // namespace corvina::test
