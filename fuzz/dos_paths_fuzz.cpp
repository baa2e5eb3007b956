// The DOS path calls over drives that hold links to themselves, to their parents, out
// of the drive and nowhere, through the DOS calls only: whatever the calls and paths,
// nothing outside the drives changes.
#include <fuzzer/FuzzedDataProvider.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/dos/dos_types.h"
#include "platform/sim/sim_machine.h"

namespace {

using namespace corvina;
namespace fs = std::filesystem;

// Every entry below `dir`, with what would show a change: kind, size, mode, time.
std::map<std::string, std::string> tree(const fs::path& dir) {
  // The keys are paths relative to `dir`, so comparing two maps shows entries added, removed or
  // changed. A walk that meets an error ends there and returns what it has gathered.
  std::map<std::string, std::string> entries;
  std::error_code ec;
  // Without the option to follow directory links, the walk lists a link but does not enter it, so
  // a link that leads back up cannot make it endless.
  for (auto it = fs::recursive_directory_iterator(dir, fs::directory_options::none, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    // lstat describes a link itself, not its target, so a replaced link shows and a dangling one
    // still gets an entry.
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) != 0) continue;
    entries[fs::relative(it->path(), dir).string()] = std::to_string(st.st_mode) + ":" + std::to_string(st.st_size) +
                                                      ":" + std::to_string(st.st_mtim.tv_sec) + "." +
                                                      std::to_string(st.st_mtim.tv_nsec);
  }
  return entries;
}

// Paths the calls are given: pieces that lead through the fixture's links, and bytes.
std::string path_from(FuzzedDataProvider& in) {
  static const char* const pieces[] = {"C:", "D:", "\\", "..", ".", "LOOP", "UP", "OUT", "A", "B", "BACK",
                                       "DANGLING", "FILE.TXT", "NEW", "*.*", "?"};
  std::string path;
  // Zero parts gives an empty path, which the calls must also take.
  const int parts = in.ConsumeIntegralInRange(0, 8);
  for (int i = 0; i < parts; ++i) {
    if (in.ConsumeIntegralInRange(0, 5) == 0) {
      path += in.ConsumeRandomLengthString(12);
    } else {
      // The upper bound is inclusive, hence the - 1: 16 pieces give indexes 0 to 15.
      path += pieces[in.ConsumeIntegralInRange<std::size_t>(0, sizeof pieces / sizeof pieces[0] - 1)];
      // The separator is left to chance, so "A" then "FILE.TXT" becomes either A\FILE.TXT or the
      // single name AFILE.TXT.
      if (in.ConsumeBool()) path += '\\';
    }
  }
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  platform::sim::SimOptions options;
  options.drives = "CD";
  platform::sim::SimMachine sim(options);
  const fs::path outside = sim.root / "outside";
  fs::create_directories(outside / "inner");
  std::ofstream(outside / "keep.txt") << "outside";
  std::ofstream(outside / "inner" / "deep.txt") << "deep";
  for (const char letter : {'C', 'D'}) {
    const fs::path drive = sim.drive_dir(letter);
    fs::create_directories(drive / "a" / "b");
    std::ofstream(drive / "file.txt") << "file";
    std::ofstream(drive / "a" / "b" / "file.txt") << "deep file";
    // A link's target is resolved from the directory that holds the link: "loop" is the drive's
    // own root, "up" the directory above it, and "back", two levels down in a\b, the root again.
    fs::create_directory_symlink(".", drive / "loop");
    fs::create_directory_symlink("..", drive / "up");
    fs::create_directory_symlink(outside, drive / "out");
    fs::create_directory_symlink("../..", drive / "a" / "b" / "back");
    fs::create_symlink("nowhere", drive / "dangling");
  }
  // Taken once the fixture is complete and before the first DOS call, so only the calls can make a
  // difference.
  const auto outside_before = tree(outside);
  platform::Dos& dos = sim.machine.dos;

  // At most one file is open at a time; a negative value means none, and the calls that need a
  // handle are then skipped.
  int handle = -1;
  platform::FindData dta;
  // Each round uses up input, so the loop ends; once the bytes run out, further choices take the
  // lowest value of their range.
  while (in.remaining_bytes() > 0) {
    const std::string path = path_from(in);
    switch (in.ConsumeIntegralInRange(0, 13)) {
      case 0: dos.change_directory(path); break;
      case 1: dos.make_directory(path); break;
      case 2: dos.remove_directory(path); break;
      case 3:
        if (dos.find_first(path, in.ConsumeIntegral<std::uint8_t>(), dta)) {
          // The cap bounds the time one search can take, however many matches it finds.
          for (int i = 0; i < 50 && dos.find_next(dta); ++i) {
          }
        }
        break;
      case 4: {
        // The old handle is closed before it is overwritten, or it would stay open for the rest of
        // the run.
        if (handle >= 0) dos.close(handle);
        handle = dos.open(path, in.ConsumeIntegralInRange(0, 2));
        break;
      }
      case 5:
        if (handle >= 0) {
          char chunk[64];
          dos.read(handle, chunk, sizeof chunk);
        }
        break;
      case 6:
        if (handle >= 0) {
          const std::string bytes = in.ConsumeRandomLengthString(64);
          dos.write(handle, bytes.data(), bytes.size());
        }
        break;
      case 7: {
        if (handle >= 0) dos.close(handle);
        handle = dos.create(path, in.ConsumeIntegral<std::uint8_t>());
        break;
      }
      case 8: dos.remove_file(path); break;
      // The second path is drawn only here, so old and new name may lie on different drives or
      // pass through different links.
      case 9: dos.rename(path, path_from(in)); break;
      case 10: {
        std::uint8_t attrs = 0;
        dos.get_attributes(path, attrs);
        dos.set_attributes(path, in.ConsumeIntegral<std::uint8_t>());
        break;
      }
      // Drives A to Z are 0 to 25, so 26 and 27 ask for drives beyond the last letter.
      case 11: dos.select_drive(in.ConsumeIntegralInRange(0, 27)); break;
      case 12: {
        std::string dir;
        dos.current_directory(in.ConsumeIntegralInRange(0, 5), dir);
        fuzz::require(dir.size() <= 63, "a current directory fits DOS's 64 bytes");
        break;
      }
      default:
        if (handle >= 0) {
          std::uint16_t date = 0;
          std::uint16_t time = 0;
          dos.file_time(handle, date, time);
          dos.set_file_time(handle, in.ConsumeIntegral<std::uint16_t>(), in.ConsumeIntegral<std::uint16_t>());
        }
        break;
    }
  }
  // Closed before the final comparison, so that whatever closing still changes is seen by it.
  if (handle >= 0) dos.close(handle);
  fuzz::require(tree(outside) == outside_before, "nothing outside the drives changes");
  return 0;
}
