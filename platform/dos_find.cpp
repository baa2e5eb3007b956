// Find first and find next over a listing read once per search, and the identity
// check against the last listing of a directory.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <numeric>

#include "platform/dos.h"
#include "platform/dos_attributes.h"
#include "platform/dos_state.h"

namespace corvina::platform {

namespace {

// Answers DOS searches from a snapshot of the directory. find_first resolves the pattern, has
// read_listing read and sort the whole directory, and stores a Search that remembers its position;
// find_next picks that Search up again by the slot number in the caller's FindData, and next_match
// moves it on. Each listing read is also kept as the newest one of its directory, where
// same_as_listed uses it to tell whether a name still leads to the file that was reported.
// Listings are shared, so an open search keeps its own alive after the kept list has dropped it.
constexpr std::uint8_t searched_bits = attr_hidden | attr_system | attr_directory;

FcbName dot_name(bool parent) {
  FcbName name;
  name.fill(' ');
  name[0] = '.';
  if (parent) name[1] = '.';
  return name;
}

// A failed stat gives the first DOS stamp instead of making the whole listing fail.
DosStamp stamp_of(HostFs& fs, const std::string& path) {
  struct stat st;
  return fs.stat(path, st) == 0 ? dos_stamp(st.st_mtime) : dos_stamp_first;
}

// "/a/b" gives "/a"; "/a" has its only slash at 0 and gives "/".
std::string parent_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

}  // namespace

// Gives 0 and sets out, or gives a DOS error and leaves out and the kept listings as they were.
int Dos::State::read_listing(int drive, const std::string& dir, bool subdirectory, Access access,
                             std::shared_ptr<Listing>& out) {
  auto listing = std::make_shared<Listing>();
  listing->dir = dir;
  listing->subdirectory = subdirectory;
  // Change times from the last second may be shared by a change still to come.
  const std::int64_t settled =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count() - 1;
  HostListing how;
  how.with_stat = true;
  how.xattr_name = dos_attrib_xattr;
  // The extended attribute is read only for entries the memo cannot answer, which spares a host
  // call for the others.
  how.xattr_wanted = [&](const HostDirEntry& entry) {
    bool has_bits = false;
    std::uint8_t bits = 0;
    return !attribute_memo.recall(entry.st, has_bits, bits);
  };
  int critical = 0;
  const long long result = attempt(drive, access, critical, [&] {
    // attempt may run this call again after a critical condition, and entries from the broken-off
    // pass would otherwise appear twice.
    listing->names.clear();
    listing->items.clear();
    return fs.list_directory(dir, how, [&](const HostDirEntry& entry) {
      Listing::Item item;
      // What cannot be stat'ed at all is listed as an empty file.
      const bool known = entry.stat_result == 0 || entry.is_link;
      const mode_t mode = known ? entry.st.st_mode : (S_IFREG | 0644);
      bool has_bits = false;
      std::uint8_t bits = 0;
      if (entry.xattr_read) {
        has_bits = xattr_bits_of(entry.xattr_result, entry.xattr, bits);
        // A value, no attribute and no support are lasting answers worth keeping. After any other
        // error the memo learns nothing.
        const bool answered = entry.xattr_result >= 0 || entry.xattr_result == -ENODATA ||
                              entry.xattr_result == -EOPNOTSUPP;
        if (answered) attribute_memo.keep(entry.st, has_bits, bits, settled);
      } else if (entry.stat_result == 0) {
        attribute_memo.recall(entry.st, has_bits, bits);
      }
      item.attrib = entry_attributes(mode, entry.name, has_bits, bits);
      if (entry.is_link) item.attrib |= attr_link;
      // Only regular files report a size; directories and links that lead nowhere show 0.
      item.size = entry.stat_result == 0 && S_ISREG(mode) ? static_cast<std::uint64_t>(entry.st.st_size) : 0;
      item.stamp = known ? dos_stamp(entry.st.st_mtime) : dos_stamp_first;
      item.dev = entry.st.st_dev;
      item.ino = entry.st.st_ino;
      // Item and name are added together, so one index serves both tables.
      listing->items.push_back(item);
      listing->names.add(entry.name);
      return true;
    });
  });
  if (result < 0) return failure(result, critical, false);
  listing->names.map();
  const std::vector<FcbName>& names = listing->names.names;
  // Index numbers are sorted, not the tables, so names and items stay parallel: B read before A
  // gives the order 1, 0.
  listing->order.resize(names.size());
  std::iota(listing->order.begin(), listing->order.end(), 0u);
  // Names are padded with blanks, which sort below letters, so AB comes before ABC.
  std::sort(listing->order.begin(), listing->order.end(), [&](std::uint32_t a, std::uint32_t b) {
    return std::memcmp(names[a].data(), names[b].data(), names[a].size()) < 0;
  });
  if (subdirectory) {
    listing->self_stamp = stamp_of(fs, dir);
    listing->parent_stamp = stamp_of(fs, parent_of(dir));
  }

  // The newest listing of a directory is the one the identity check uses.
  std::erase_if(listings, [&](const std::shared_ptr<Listing>& l) { return l->dir == dir; });
  // With the old listing of this directory gone there is at most one for each, and since one is
  // added at a time, dropping a single one from the back restores the limit.
  listings.push_front(listing);
  if (listings.size() > kept_listings) listings.pop_back();
  out = std::move(listing);
  return 0;
}

// False needs proof: a kept listing of the directory must hold the name with another device or
// inode. Without such a listing the entry passes.
bool Dos::State::same_as_listed(const Located& loc) const {
  for (const std::shared_ptr<Listing>& listing : listings) {
    if (listing->dir != loc.dir) continue;
    const std::uint32_t found = listing->names.find(loc.name);
    if (found == NameTable::none) return true;  // the search did not report the name
    const Listing::Item& item = listing->items[found];
    return item.forgotten || (item.dev == loc.st.st_dev && item.ino == loc.st.st_ino);
  }
  return true;
}

// The item stays in place, so open searches still report it; only the identity check is lifted.
void Dos::State::forget(const std::string& dir, const FcbName& name) {
  for (const std::shared_ptr<Listing>& listing : listings) {
    if (listing->dir != dir) continue;
    const std::uint32_t found = listing->names.find(name);
    if (found != NameTable::none) listing->items[found].forgotten = true;
  }
}

// The position moves on before the tests, so a skipped entry is not looked at again. With three
// entries the positions run from 0 to 4, and position 2 is the first in name order.
bool Dos::State::next_match(Search& search, FindData& dta) {
  const Listing& listing = *search.listing;
  while (search.next < 2 + listing.order.size()) {
    const std::size_t position = search.next++;
    if (position < 2) {
      const FcbName dots = dot_name(position == 1);
      if (!listing.subdirectory || (search.attrs & attr_directory) == 0 || !fcb_matches(search.pattern, dots)) {
        continue;
      }
      const DosStamp stamp = position == 0 ? listing.self_stamp : listing.parent_stamp;
      dta.attrib = attr_directory;
      dta.date = stamp.date;
      dta.time = stamp.time;
      dta.size = 0;
      dos_text(dots, dta.name);
      dta.search_slot = search.id;
      return true;
    }
    const std::uint32_t index = listing.order[position - 2];
    const Listing::Item& item = listing.items[index];
    // Hidden, system and directory entries must be asked for, but asking does not shut out plain
    // files: with attrs 0 a hidden file is skipped, and with the hidden bit both kinds are found.
    if ((item.attrib & searched_bits & ~search.attrs) != 0) continue;
    if (!fcb_matches(search.pattern, listing.names.names[index])) continue;
    dta.attrib = item.attrib;
    dta.date = item.stamp.date;
    dta.time = item.stamp.time;
    dta.size = item.size;
    dos_text(listing.names.names[index], dta.name);
    dta.search_slot = search.id;
    return true;
  }
  return false;
}

bool Dos::find_first(std::string_view pattern, std::uint8_t attrs, FindData& dta) {
  State& s = *state_;
  Located loc;
  const int error = s.locate(pattern, loc, {}, true);
  // bad_final_name is no DOS code and must not reach fail. The root has no entry to report, so it
  // also ends the search.
  if (error == bad_final_name || (error == 0 && loc.root)) return s.fail(dos_no_more_files);
  if (error != 0) return s.fail(error);
  // Only the volume bit alone ends here; combined with others it goes on as an ordinary search.
  if (attrs == attr_volume) return s.fail(dos_no_more_files);  // drives carry no volume label

  Search search;
  search.pattern = loc.name;
  search.attrs = attrs;
  // No directories below the root means the drive's root itself, which shows no "." and "..".
  if (int failed = s.read_listing(loc.drive, loc.dir, !loc.host_dirs.empty(), {}, search.listing)) {
    return s.fail(failed);
  }
  search.id = s.next_search_id++;
  // The counter skips 0 when it wraps, so no search is given that number.
  if (s.next_search_id == 0) s.next_search_id = 1;
  // A search without a first match is not stored and pushes no older one out.
  if (!s.next_match(search, dta)) return s.fail(dos_no_more_files);
  // DOS has no end to a search; the oldest open one gives way.
  if (s.searches.size() >= open_searches) s.searches.erase(s.searches.begin());
  s.searches.push_back(std::move(search));
  return true;
}

bool Dos::find_next(FindData& dta) {
  State& s = *state_;
  const auto found = std::find_if(s.searches.begin(), s.searches.end(),
                                  [&](const Search& search) { return search.id == dta.search_slot; });
  // A search that gave way to a newer one ends like one that ran out.
  if (found == s.searches.end()) return s.fail(dos_no_more_files);
  // The stored search is advanced in place, so its position carries over to the next call.
  if (s.next_match(*found, dta)) return true;
  s.searches.erase(found);
  return s.fail(dos_no_more_files);
}

}  // namespace corvina::platform
