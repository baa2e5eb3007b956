// The folders of the program include each other without a cycle. The graph is read
// from the #include lines of every source file, one node per folder, so a new folder
// or a new include joins it without anyone keeping a list.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace corvina::test {
namespace {

namespace fs = std::filesystem;

struct EdgeExample {
  std::string from_file;
  std::string included;
};
// folder -> folder it includes from -> one include that shows the edge
using FolderGraph = std::map<std::string, std::map<std::string, EdgeExample>>;

std::string folder_of(const std::string& relative) {
  const auto slash = relative.rfind('/');
  return slash == std::string::npos ? std::string() : relative.substr(0, slash);
}

// The program's own source folders: every top-level folder except the tests, the
// benchmarks, the fuzz targets and build trees.
bool is_program_folder(const fs::path& dir) {
  const std::string name = dir.filename().string();
  if (name.empty() || name[0] == '.' || name == "tests" || name == "bench" || name == "fuzz") return false;
  return !fs::exists(dir / "CMakeCache.txt");
}

FolderGraph read_folder_graph() {
  const fs::path root = CORVINA_SOURCE_DIR;
  const std::regex include_line(R"re(^\s*#\s*include\s*"([a-z_]+/[^"]+)")re");
  FolderGraph graph;
  for (const auto& top : fs::directory_iterator(root)) {
    if (!top.is_directory() || !is_program_folder(top.path())) continue;
    for (const auto& entry : fs::recursive_directory_iterator(top.path())) {
      const std::string ext = entry.path().extension().string();
      if (ext != ".h" && ext != ".cpp") continue;
      const std::string relative = fs::relative(entry.path(), root).generic_string();
      const std::string from = folder_of(relative);
      graph[from];  // a folder that includes nothing outside itself is still a node
      std::ifstream in(entry.path());
      std::string line;
      std::smatch match;
      while (std::getline(in, line)) {
        // The expression is slow without optimisation; most lines have no include.
        if (line.find("include") == std::string::npos) continue;
        if (!std::regex_search(line, match, include_line)) continue;
        const std::string to = folder_of(match[1].str());
        if (from != to) graph[from].emplace(to, EdgeExample{relative, match[1].str()});
      }
    }
  }
  return graph;
}

// A cycle through `node`, as the nodes on it, or nothing.
bool find_cycle(const FolderGraph& graph, const std::string& node, std::vector<std::string>& path,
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

bool in_platform(const std::string& folder) { return folder == "platform" || folder.rfind("platform/", 0) == 0; }

TEST(FolderGraph, HasNoCycle) {
  const FolderGraph graph = read_folder_graph();
  ASSERT_GE(graph.size(), 10u) << "too few folders found under " << CORVINA_SOURCE_DIR;
  std::set<std::string> done;
  for (const auto& [node, edges] : graph) {
    std::vector<std::string> path;
    if (!find_cycle(graph, node, path, done)) continue;
    std::string shown;
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
      const EdgeExample& e = graph.at(path[i]).at(path[i + 1]);
      shown += "\n  " + path[i] + " -> " + path[i + 1] + " (" + e.from_file + " includes " + e.included + ")";
    }
    ADD_FAILURE() << "include cycle:" << shown;
    return;
  }
  // The graph, for whoever reads the test log.
  for (const auto& [node, edges] : graph) {
    std::cout << node << " ->";
    for (const auto& [to, example] : edges) std::cout << ' ' << to;
    std::cout << '\n';
  }
}

TEST(FolderGraph, ThePlatformStandsOnNothingAboveIt) {
  const FolderGraph graph = read_folder_graph();
  for (const auto& [node, edges] : graph) {
    if (!in_platform(node)) continue;
    for (const auto& [to, example] : edges) {
      EXPECT_TRUE(in_platform(to)) << example.from_file << " includes " << example.included;
    }
  }
}

TEST(FolderGraph, TheGroundFloorStandsOnThePlatformAlone) {
  const FolderGraph graph = read_folder_graph();
  const auto out = graph.find("common");
  ASSERT_NE(out, graph.end());
  for (const auto& [to, example] : out->second) {
    EXPECT_TRUE(in_platform(to)) << example.from_file << " includes " << example.included;
  }
}

TEST(FolderGraph, NothingIncludesTheProgramsTop) {
  const FolderGraph graph = read_folder_graph();
  ASSERT_NE(graph.find("program"), graph.end());
  for (const auto& [node, edges] : graph) {
    const auto edge = edges.find("program");
    if (edge != edges.end()) ADD_FAILURE() << edge->second.from_file << " includes " << edge->second.included;
  }
}

}  // namespace
}  // namespace corvina::test
