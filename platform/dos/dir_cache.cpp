/*
 * Keeps in memory tables of host directories that find entries by DOS name or by host name, and
 * holds those tables within a byte budget. Building a table sorts its entries by DOS name, so
 * lookups halve over that part, while entries added later sit behind it and go through small hash
 * indexes. Removal just marks an entry, so entry numbers stay good for the life of the table. The
 * cache lists tables by last use; when the budget is passed, unpinned ones go from the old end,
 * leaving a memo of hashes and names for a later table to take.
 */
#include "platform/dos/dir_cache.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace corvina::platform {

namespace {

bool same_time(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Compares bytes as unsigned values, the same order name_order() gives; the halving searches over
// a table laid out by name_order() depend on the two agreeing.
bool name_less(const FcbName& a, const FcbName& b) { return std::memcmp(a.data(), b.data(), a.size()) < 0; }

// The entry numbers of `names` in name order. Each name is sorted as two numbers
// that compare as its bytes do, beside its entry number, so that sorting many names
// neither calls memcmp nor jumps around the names.
std::vector<std::uint32_t> name_order(const std::vector<FcbName>& names) {
  struct Key {
    std::uint64_t head;   // bytes 0-7, the first the most significant
    std::uint32_t tail;   // bytes 8-10
    std::uint32_t entry;
  };
  std::vector<Key> keys(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    const FcbName& n = names[i];
    std::uint64_t head = 0;
    // The first byte ends up highest: bytes 0x41 0x42 make 0x4142 after two rounds. Going through
    // unsigned char keeps a byte from 0x80 up from being sign-extended over the bytes already
    // packed.
    for (int b = 0; b < 8; ++b) head = head << 8 | static_cast<unsigned char>(n[static_cast<std::size_t>(b)]);
    const std::uint32_t tail = static_cast<std::uint32_t>(static_cast<unsigned char>(n[8])) << 16 |
                               static_cast<std::uint32_t>(static_cast<unsigned char>(n[9])) << 8 |
                               static_cast<unsigned char>(n[10]);
    keys[i] = Key{head, tail, static_cast<std::uint32_t>(i)};
  }
  std::sort(keys.begin(), keys.end(),
            [](const Key& a, const Key& b) { return a.head != b.head ? a.head < b.head : a.tail < b.tail; });
  std::vector<std::uint32_t> order(names.size());
  for (std::size_t i = 0; i < keys.size(); ++i) order[i] = keys[i].entry;
  return order;
}

// The capacity is a power of two, which host_slot() needs for its mask, and at least twice
// `count`, so that probing meets an empty slot: 8 gives 16, 9 gives 32.
std::size_t slots_for(std::size_t count) {
  std::size_t capacity = 16;
  while (capacity < count * 2) capacity *= 2;
  return capacity;
}

constexpr std::size_t index_all_hosts_below = 8192;

// Giving up a table this large hands its pages back to the system at once, so that
// leaving a large directory leaves the program as small as before.
constexpr std::size_t trim_from = 256 * 1024;

void hand_back_memory() {
#ifdef __GLIBC__
  ::malloc_trim(0);
#endif
}

}  // namespace

DirStamp DirStamp::of(const struct stat& st) { return DirStamp{st.st_dev, st.st_ino, st.st_ctim, st.st_mtim}; }

bool DirStamp::operator==(const DirStamp& other) const {
  return dev == other.dev && ino == other.ino && same_time(ctime, other.ctime) && same_time(mtime, other.mtime);
}

FileFacts FileFacts::of(const struct stat& st) {
  // The seconds are widened before the multiplication, so that it is done in 64 bits whatever the
  // width of time_t: 2 s and 5 ns give 2000000005.
  auto ns = [](const struct timespec& t) { return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; };
  return FileFacts{static_cast<std::int64_t>(st.st_size), ns(st.st_mtim)};
}

// This is 64-bit FNV-1a with a last fold that mixes high bits into the low ones, since host_slot()
// takes its slot from the low bits alone. Memos store these values in place of host names, so
// tables and memos must hash alike.
std::uint64_t host_name_hash(std::string_view host) {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  for (unsigned char c : host) {
    h ^= c;
    h *= 0x100000001b3ULL;
  }
  return h ^ (h >> 31);
}

// --- DirTable --------------------------------------------------------------------

namespace {

std::string joined(std::span<const std::string_view> hosts, std::vector<std::uint32_t>& ends) {
  std::size_t length = 0;
  for (std::string_view host : hosts) length += host.size();
  std::string names;
  names.reserve(length);
  ends.reserve(hosts.size());
  for (std::string_view host : hosts) {
    names.append(host);
    ends.push_back(static_cast<std::uint32_t>(names.size()));
  }
  return names;
}

// Puts `items` in the order `sorted` gives (item k becomes items[sorted[k]]) in place,
// one cycle of the permutation at a time.
template <typename T>
void gather_in_place(std::vector<T>& items, std::span<const std::uint32_t> sorted) {
  std::vector<bool> done(items.size(), false);
  for (std::size_t start = 0; start < items.size(); ++start) {
    if (done[start]) continue;
    // The first write of a cycle overwrites this item, so it is held back for the cycle's last
    // place. With items c, a, b and sorted 1, 2, 0: place 0 takes a, place 1 takes b, and place 2,
    // whose source is the start, takes the saved c.
    T first = items[start];
    std::size_t k = start;
    for (;;) {
      done[k] = true;
      const std::size_t from = sorted[k];
      if (from == start) {
        items[k] = first;
        break;
      }
      items[k] = items[from];
      k = from;
    }
  }
}

}  // namespace

DirTable::DirTable(std::string dir, std::span<const std::string_view> hosts, std::span<const std::uint8_t> types,
                   std::span<const KeptName> kept)
    : dir_(std::move(dir)) {
  std::vector<std::uint32_t> ends;
  arena_ = joined(hosts, ends);
  lay_out(std::move(ends), types, kept);
}

DirTable::DirTable(std::string dir, std::string names, std::vector<std::uint32_t> ends,
                   std::span<const std::uint8_t> types, std::span<const KeptName> kept)
    : dir_(std::move(dir)), arena_(std::move(names)) {
  lay_out(std::move(ends), types, kept);
}

// Each step gives up what it no longer needs before the next one takes more, so that
// the table of a large directory costs little more than itself while it is built.
void DirTable::lay_out(std::vector<std::uint32_t> ends, std::span<const std::uint8_t> types,
                       std::span<const KeptName> kept) {
  const std::size_t count = ends.size();
  // A name starts where the one before it ends: with ends 3 and 5, name 1 starts at 3 and is 2
  // bytes long.
  auto begin_of = [&](std::size_t i) { return i == 0 ? std::uint32_t{0} : ends[i - 1]; };
  std::vector<FcbName> given;
  std::vector<bool> natural;
  {
    // The views point into arena_, which must not change while they are in use; the block frees
    // them before the sort takes its memory.
    std::vector<std::string_view> hosts(count);
    for (std::size_t i = 0; i < count; ++i) hosts[i] = std::string_view(arena_).substr(begin_of(i), ends[i] - begin_of(i));
    map_directory_names(hosts, given, by_name_, kept, &natural);
  }
  // The entries are laid out in the order of their DOS names, the order of a search,
  // so that a search over a large directory walks its table from start to end instead
  // of all over it.
  std::vector<std::uint32_t> sorted = name_order(given);
  // A small directory indexes every host name, for the quickest lookups; in a large
  // one such an index would cost megabytes, and the names that show as their host
  // names give them are found through those.
  const bool index_all = count < index_all_hosts_below;
  entries_.resize(count);
  for (std::size_t k = 0; k < count; ++k) {
    const std::uint32_t i = sorted[k];
    Slot& e = entries_[k];
    e.host_offset = begin_of(i);
    e.host_length = static_cast<std::uint8_t>(ends[i] - begin_of(i));
    e.type = i < types.size() ? types[i] : 0;
    // An entry whose DOS name is not its natural one must be indexed, because find_host() can
    // otherwise reach it just by working out the natural name.
    e.by_host = index_all || !natural[i];
  }
  // Swapping with an empty vector releases the storage at once, where clear() would keep the
  // capacity.
  std::vector<bool>().swap(natural);
  std::vector<std::uint32_t>().swap(ends);
  // The entries were already written in sorted order, so the names must follow the same
  // permutation before it is released; afterwards entries_[k] and names_[k] describe the same
  // file.
  gather_in_place(given, sorted);
  std::vector<std::uint32_t>().swap(sorted);
  names_ = std::move(given);
  // In name order the names are found by halving; the index of the naming goes, and
  // one for the entries added later takes its place when there are any.
  by_name_ = NameTable{};
  in_name_order_ = count;
  live_ = count;
  grow_host_index();
  order_.resize(count);
  std::iota(order_.begin(), order_.end(), 0u);
  order_valid_ = true;
}

// The view points into arena_, so a later add() may leave it dangling when the arena grows.
std::string_view DirTable::host(std::uint32_t i) const {
  const Slot& e = entries_[i];
  return std::string_view(arena_).substr(e.host_offset, e.host_length);
}

// Entry 130 lies in chunk 2 at place 2. Growing shown_ moves the pointers to the chunks and not
// the chunks, which is why a reference given out earlier stays good.
DirTable::Entry& DirTable::entry(std::uint32_t i) {
  const std::size_t chunk = i / shown_chunk;
  if (chunk >= shown_.size()) shown_.resize(chunk + 1);
  if (shown_[chunk] == nullptr) shown_[chunk] = std::make_unique<ShownChunk>();
  return (*shown_[chunk])[i % shown_chunk];
}

const DirTable::Entry& DirTable::entry(std::uint32_t i) const {
  // One shared blank record stands for all entries without a chunk, so that reading never
  // allocates.
  static const Entry nothing_shown;
  const std::size_t chunk = i / shown_chunk;
  return chunk < shown_.size() && shown_[chunk] != nullptr ? (*shown_[chunk])[i % shown_chunk] : nothing_shown;
}

std::uint32_t DirTable::find(const FcbName& name) const {
  // An entry added later holds a name that passed on from one laid out before.
  const std::uint32_t added = by_name_.find(name);
  if (added != none && !entries_[added].removed) return added;
  return find_laid_out(name);
}

// Gives the slot that holds `host_name`, or the empty slot where it would go, wrapping at the end:
// with 16 slots, hash 31 starts at slot 15 and goes on to 0. The index must not be empty and must
// have a free slot, or the loop would not end. Removed entries keep their slots, so that probing
// still reaches names placed beyond them.
std::size_t DirTable::host_slot(std::string_view host_name, std::uint64_t hash) const {
  const std::size_t mask = by_host_.size() - 1;
  std::size_t slot = static_cast<std::size_t>(hash) & mask;
  while (by_host_[slot] != none && host(by_host_[slot]) != host_name) slot = (slot + 1) & mask;
  return slot;
}

std::uint32_t DirTable::find_host(std::string_view host_name) const {
  if (!by_host_.empty()) {
    const std::uint32_t found = by_host_[host_slot(host_name, host_name_hash(host_name))];
    if (found != none && !entries_[found].removed) return found;
  }
  // Any other entry shows as the name its host name gives by itself.
  const std::uint32_t named = find_laid_out(natural_name(host_name));
  // An entry marked by_host belongs to the index, which has already been asked. The host names are
  // compared because a different host name can give the same DOS name.
  return named != none && !entries_[named].by_host && host(named) == host_name ? named : none;
}

std::uint32_t DirTable::find_laid_out(const FcbName& name) const {
  // Just the first in_name_order_ names are sorted; those from add() follow in order of arrival
  // and would break the halving. Removed names stay in place, so the sorted part keeps its order.
  const auto end = names_.begin() + static_cast<std::ptrdiff_t>(in_name_order_);
  const auto at = std::lower_bound(names_.begin(), end, name, name_less);
  if (at == end || *at != name) return none;
  const auto found = static_cast<std::uint32_t>(at - names_.begin());
  return entries_[found].removed ? none : found;
}

void DirTable::index_host(std::uint32_t i) {
  const std::string_view name = host(i);
  // When the slot holds a removed entry of the same host name, the new number takes it over, so a
  // file deleted and made again is found under its new entry.
  by_host_[host_slot(name, host_name_hash(name))] = i;
}

// Rebuilds the index from the live entries, which is also when removed ones lose their slots. With
// nothing to index the storage goes entirely, and find_host() checks for that before probing.
void DirTable::grow_host_index() {
  std::size_t indexed = 0;
  for (const Slot& e : entries_) indexed += e.by_host && !e.removed ? 1 : 0;
  by_host_count_ = indexed;
  if (indexed == 0) {
    std::vector<std::uint32_t>().swap(by_host_);
    return;
  }
  by_host_.assign(slots_for(indexed + 1), none);
  for (std::uint32_t i = 0; i < size(); ++i) {
    if (entries_[i].by_host && !entries_[i].removed) index_host(i);
  }
}

std::uint32_t DirTable::add(std::string_view host_name, const FcbName& name, std::uint8_t type) {
  const auto i = static_cast<std::uint32_t>(entries_.size());
  Slot e;
  e.host_offset = static_cast<std::uint32_t>(arena_.size());
  e.host_length = static_cast<std::uint8_t>(host_name.size());
  e.type = type;
  e.by_host = true;
  arena_.append(host_name);
  entries_.push_back(e);
  names_.push_back(name);
  // Counts the entries behind the sorted part, the new one included and removed ones too.
  const std::size_t added = entries_.size() - in_name_order_;
  if (by_name_.full_for(added)) {
    by_name_.reset(added * 2, names_.data());
    // The loop stops before i, since the new entry is put in below on both paths.
    for (std::uint32_t j = static_cast<std::uint32_t>(in_name_order_); j < i; ++j) {
      if (!entries_[j].removed) by_name_.put(names_[j], j);
    }
  } else {
    // The push_back above may have moved the names, so the index has to be pointed at where they
    // now lie.
    by_name_.rebind(names_.data());
  }
  by_name_.put(name, i);
  // Keeps the host index at most half full: with 16 slots the eighth entry still goes in, and the
  // ninth makes it rebuild with 32. An empty index also takes this path, and the rebuild already
  // covers the new entry, which is in entries_ by now.
  if ((by_host_count_ + 1) * 2 > by_host_.size()) {
    grow_host_index();
  } else {
    index_host(i);
    ++by_host_count_;
  }
  ++live_;
  order_valid_ = false;
  ++version_;
  return i;
}

void DirTable::remove(std::uint32_t i) {
  // A second removal changes nothing, so live_ is not lowered twice and searches in progress are
  // not sent to find their place again.
  if (entries_[i].removed) return;
  entries_[i].removed = true;
  --live_;
  order_valid_ = false;
  ++version_;
}

std::span<const std::uint32_t> DirTable::order() {
  // Sorting waits until an order is asked for, so a run of additions and removals costs one sort.
  // The span returned points into order_, which the next rebuild overwrites.
  if (!order_valid_) {
    order_.clear();
    order_.reserve(live_);
    for (std::uint32_t i = 0; i < size(); ++i) {
      if (!entries_[i].removed) order_.push_back(i);
    }
    std::sort(order_.begin(), order_.end(),
              [&](std::uint32_t a, std::uint32_t b) { return name_less(names_[a], names_[b]); });
    order_valid_ = true;
  }
  return order_;
}

// `name` need not be in the table any more, so a search can go on after its last file was deleted.
// Among A, C and E, the name C gives 2, B gives 1, and E gives 3, the end.
std::size_t DirTable::position_after(const FcbName& name) {
  const std::span<const std::uint32_t> sorted = order();
  return static_cast<std::size_t>(
      std::upper_bound(sorted.begin(), sorted.end(), name,
                       [&](const FcbName& n, std::uint32_t i) { return name_less(n, names_[i]); }) -
      sorted.begin());
}

std::size_t DirTable::shown_bytes() const {
  std::size_t bytes = shown_.capacity() * sizeof(shown_[0]);
  for (const auto& chunk : shown_) bytes += chunk != nullptr ? sizeof(ShownChunk) : 0;
  return bytes;
}

// The result grows as records are written or order() runs, so the cache measures tables afresh
// instead of keeping a running total.
std::size_t DirTable::bytes() const {
  return sizeof(*this) + dir_.capacity() + arena_.capacity() + entries_.capacity() * sizeof(Slot) + shown_bytes() +
         names_.capacity() * sizeof(FcbName) + by_name_.slot_count() * sizeof(std::uint32_t) +
         by_host_.capacity() * sizeof(std::uint32_t) + order_.capacity() * sizeof(std::uint32_t);
}

// --- NameMemo ----------------------------------------------------------------------

std::size_t NameMemo::bytes() const {
  return sizeof(*this) + natural.capacity() * sizeof(std::uint64_t) +
         placed.capacity() * sizeof(std::pair<std::uint64_t, FcbName>) + reported.capacity() * sizeof(Reported);
}

const NameMemo::Reported* NameMemo::reported_as(const FcbName& name) const {
  const auto found = std::lower_bound(reported.begin(), reported.end(), name,
                                      [](const Reported& r, const FcbName& n) { return name_less(r.name, n); });
  return found != reported.end() && found->name == name ? &*found : nullptr;
}

KeptName NameMemo::recall(std::string_view host) const {
  const std::uint64_t hash = host_name_hash(host);
  const auto place = std::lower_bound(placed.begin(), placed.end(), hash,
                                      [](const auto& p, std::uint64_t h) { return p.first < h; });
  if (place != placed.end() && place->first == hash) return KeptName{true, place->second};
  // For a natural name the hash is enough, as the DOS name is worked out again from `host`; that
  // keeps such an entry to 8 bytes in the memo.
  if (std::binary_search(natural.begin(), natural.end(), hash)) return KeptName{true, natural_name(host)};
  return KeptName{};
}

// --- DirCache ----------------------------------------------------------------------

std::shared_ptr<DirTable> DirCache::find(const std::string& dir) {
  const auto found = by_dir_.find(dir);
  if (found == by_dir_.end()) return nullptr;
  // Splicing moves the list node itself, so the iterators stored in by_dir_ stay valid.
  order_.splice(order_.begin(), order_, found->second);
  return *found->second;
}

// The older table leaves without a memo, unlike one given up in apply_bound(). The new one may
// stay even when it alone passes the budget.
void DirCache::insert(std::shared_ptr<DirTable> table) {
  const std::string& dir = table->dir();
  if (const auto found = by_dir_.find(dir); found != by_dir_.end()) {
    if (on_leave) on_leave(**found->second);
    order_.erase(found->second);
    by_dir_.erase(found);
  }
  const DirTable* kept = table.get();
  order_.push_front(std::move(table));
  by_dir_[kept->dir()] = order_.begin();
  apply_bound(kept);
}

void DirCache::erase(const std::string& dir) {
  const auto found = by_dir_.find(dir);
  if (found == by_dir_.end()) return;
  if (on_leave) on_leave(**found->second);
  order_.erase(found->second);
  by_dir_.erase(found);
}

void DirCache::pin(std::vector<std::string> dirs) {
  pinned_ = std::move(dirs);
  // Tables that are no longer pinned count towards the budget from here on, so some may have to go
  // now.
  apply_bound(nullptr);
}

bool DirCache::pinned(const std::string& dir) const {
  return std::find(pinned_.begin(), pinned_.end(), dir) != pinned_.end();
}

std::size_t DirCache::table_bytes() const {
  std::size_t total = 0;
  for (const auto& table : order_) {
    if (!pinned(table->dir())) total += table->bytes();
  }
  return total;
}

// Walks from the least recently used table towards the newest until the total fits. With a budget
// of 100 and tables of 60, 50 and 40 bytes, newest first, the 40 and the 50 go and 60 remain.
// Pinned tables are neither counted nor given up; `keep` is counted but stays.
void DirCache::apply_bound(const DirTable* keep) {
  std::size_t total = table_bytes();
  std::size_t given_up = 0;
  for (auto it = order_.end(); total > table_budget_ && it != order_.begin();) {
    --it;
    const DirTable& table = **it;
    if (&table == keep || pinned(table.dir())) continue;
    const std::size_t bytes = table.bytes();
    remember_names(table);
    if (on_leave) on_leave(**it);
    // The map entry goes first, because erasing the list node may destroy the table that `table`
    // refers to. The erase returns the node after it, from which the next step back reaches the
    // next newer table.
    by_dir_.erase(table.dir());
    it = order_.erase(it);
    total -= bytes;
    given_up += bytes;
  }
  if (given_up >= trim_from) hand_back_memory();
}

void DirCache::remember_names(const DirTable& table) {
  NameMemo memo;
  table.each_live([&](const DirTable::Shown& shown) {
    const std::uint64_t hash = host_name_hash(shown.host);
    if (shown.name == natural_name(shown.host)) {
      memo.natural.push_back(hash);
    } else {
      memo.placed.emplace_back(hash, shown.name);
    }
    if (shown.entry->reported) memo.reported.push_back({shown.name, shown.entry->dev, shown.entry->ino, shown.entry->facts});
  });
  // recall() and reported_as() search by halving and need these orders.
  std::sort(memo.natural.begin(), memo.natural.end());
  std::sort(memo.placed.begin(), memo.placed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::sort(memo.reported.begin(), memo.reported.end(),
            [](const NameMemo::Reported& a, const NameMemo::Reported& b) { return name_less(a.name, b.name); });
  // The memo's size is measured by capacity, so spare room is dropped before it is charged to the
  // budget.
  memo.natural.shrink_to_fit();
  memo.placed.shrink_to_fit();
  memo.reported.shrink_to_fit();
  // An older memo of the directory is replaced, and its bytes are taken off while it can still be
  // measured.
  for (auto it = memos_.begin(); it != memos_.end(); ++it) {
    if (it->first == table.dir()) {
      memo_bytes_ -= it->second.bytes();
      memos_.erase(it);
      break;
    }
  }
  memo_bytes_ += memo.bytes();
  memos_.emplace_front(table.dir(), std::move(memo));
  trim_memos();
}

// Memos go from the oldest; one larger than the whole budget goes too, even if it was just added.
void DirCache::trim_memos() {
  while (memo_bytes_ > memo_budget_ && !memos_.empty()) {
    memo_bytes_ -= memos_.back().second.bytes();
    memos_.pop_back();
  }
}

NameMemo DirCache::take_memo(const std::string& dir) {
  for (auto it = memos_.begin(); it != memos_.end(); ++it) {
    if (it->first != dir) continue;
    NameMemo memo = std::move(it->second);
    // Moving the vectors carries their storage along, so the size taken off here equals the one
    // added in remember_names().
    memo_bytes_ -= memo.bytes();
    memos_.erase(it);
    return memo;
  }
  return {};
}

// The pointer does not own the table, so it must not be kept past a call that can drop the table
// from the cache.
DirTable* DirCache::peek(const std::string& dir) const {
  const auto found = by_dir_.find(dir);
  return found == by_dir_.end() ? nullptr : found->second->get();
}

void DirCache::clear() {
  if (on_leave) {
    // The callback sees the tables while the list still holds them. Pins and budgets outlast the
    // clearing.
    for (const auto& table : order_) on_leave(*table);
  }
  order_.clear();
  by_dir_.clear();
  memos_.clear();
  memo_bytes_ = 0;
  hand_back_memory();
}

}  // namespace corvina::platform
