// The DOS names the layer gives host names, through the DOS calls only: every name
// listed is a valid 8.3 name, no two entries share one, the same files give the same
// names however they were made, and each name opens the host file it was given for.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/dos/dos_types.h"
#include "platform/sim/sim_machine.h"

namespace {

using namespace corvina;
namespace fs = std::filesystem;

bool valid_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || std::string_view("!#$%&'()-@^_`{}~").find(c) != std::string_view::npos;
}

bool valid_dos_name(std::string_view name) {
  const std::size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
  if (dot != std::string_view::npos && ext.empty()) return false;
  return std::all_of(base.begin(), base.end(), valid_char) && std::all_of(ext.begin(), ext.end(), valid_char);
}

// The DOS names of directory C:\D, each with the content of the file it opens.
std::map<std::string, std::string> listing(platform::Machine& m) {
  std::map<std::string, std::string> names;
  platform::FindData dta;
  bool more = m.dos.find_first("C:\\D\\*.*", platform::attr_hidden | platform::attr_system, dta);
  while (more) {
    const std::string name = dta.name;
    fuzz::require(valid_dos_name(name), "every listed name is a valid DOS name");
    fuzz::require(names.count(name) == 0, "no two entries share a DOS name");
    std::string content;
    const int handle = m.dos.open("C:\\D\\" + name, 0);
    fuzz::require(handle >= 0, "a listed name opens");
    char chunk[512];
    for (long long n; (n = m.dos.read(handle, chunk, sizeof chunk)) > 0;) content.append(chunk, static_cast<std::size_t>(n));
    m.dos.close(handle);
    names[name] = content;
    more = m.dos.find_next(dta);
  }
  return names;
}

// Makes the files in `order` (each holding its own host name) and lists them.
std::map<std::string, std::string> make_and_list(const std::vector<std::string>& order) {
  platform::sim::SimMachine sim;
  const fs::path dir = sim.drive_dir('C') / "d";
  fs::create_directory(dir);
  for (const std::string& name : order) std::ofstream(dir / name, std::ios::binary) << name;
  const auto names = listing(sim.machine);
  fuzz::require(listing(sim.machine) == names, "listing again gives the same names");
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  std::set<std::string> hosts;
  while (in.remaining_bytes() > 0 && hosts.size() < 12) {
    std::string name = in.ConsumeRandomLengthString(40);
    name.erase(std::remove_if(name.begin(), name.end(), [](char c) { return c == '/' || c == '\0'; }), name.end());
    if (name.empty() || name == "." || name == "..") continue;
    hosts.insert(name);
  }
  const std::vector<std::string> forward(hosts.begin(), hosts.end());
  const std::vector<std::string> backward(hosts.rbegin(), hosts.rend());
  const auto names = make_and_list(forward);
  std::set<std::string> reached;
  for (const auto& [dos, host] : names) {
    fuzz::require(hosts.count(host) == 1, "a DOS name opens the host file it names");
    fuzz::require(reached.insert(host).second, "two DOS names never open one host file");
  }
  fuzz::require(reached.size() == hosts.size(), "every host file has a DOS name");
  fuzz::require(make_and_list(backward) == names, "the names do not depend on the order the files were made in");
  return 0;
}
