#include "platform/dos/dos_names.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace corvina::platform {

namespace {

constexpr std::string_view name_punctuation = "!#$%&'()-@^_`{}~";
constexpr std::array<std::string_view, 11> device_names = {
    "CON", "PRN", "AUX", "NUL", "COM1", "COM2", "COM3", "COM4", "LPT1", "LPT2", "LPT3"};
constexpr char hash_digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr int last_hash_level = 9;  // beyond it, aliases are numbered

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

FcbName blank_name() {
  FcbName name;
  name.fill(' ');
  return name;
}

// FNV-1a with a per-level start, finished by a mixer so that every digit varies.
std::uint64_t name_hash(std::string_view host, int level) {
  std::uint64_t h = 0xcbf29ce484222325ULL ^ (static_cast<std::uint64_t>(level) * 0x9E3779B97F4A7C15ULL);
  for (unsigned char c : host) {
    h ^= c;
    h *= 0x100000001b3ULL;
  }
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ULL;
  h ^= h >> 33;
  return h;
}

// Appends up to `limit` alias characters made from `part`: blanks dropped, a
// character not allowed in a DOS name (and `~`, which marks the alias) becomes `_`,
// one `_` for each multi-byte UTF-8 character.
int alias_chars(std::string_view part, int limit, char* out) {
  int n = 0;
  for (std::size_t i = 0; i < part.size() && n < limit; ++i) {
    const auto c = static_cast<unsigned char>(part[i]);
    if (c == ' ') continue;
    if (c >= 0x80 && (c & 0xC0) == 0x80) continue;  // continuation byte
    const char u = upper(static_cast<char>(c));
    out[n++] = (c < 0x80 && u != '~' && is_dos_name_char(static_cast<unsigned char>(u))) ? u : '_';
  }
  return n;
}

// Fills one field (base or extension) of `out` from `text`, upper-cased; `*`
// fills the rest of the field with `?`. False for characters DOS refuses.
bool fill_field(std::string_view text, char* field, std::size_t width, bool wildcards) {
  std::size_t n = 0;
  for (char c : text) {
    const char u = upper(c);
    if (wildcards && u == '*') {
      while (n < width) field[n++] = '?';
      return true;  // DOS ignores what follows the star in its field
    }
    if (wildcards && u == '?') {
      if (n == width) return false;
      field[n++] = '?';
      continue;
    }
    if (!is_dos_name_char(static_cast<unsigned char>(u)) || n == width) return false;
    field[n++] = u;
  }
  return true;
}

}  // namespace

bool is_dos_name_char(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return c != 0 && name_punctuation.find(static_cast<char>(c)) != std::string_view::npos;
}

bool is_device_name(const FcbName& name) {
  std::string_view base(name.data(), 8);
  base = base.substr(0, base.find(' '));
  return std::find(device_names.begin(), device_names.end(), base) != device_names.end();
}

bool has_wildcards(const FcbName& name) {
  return std::find(name.begin(), name.end(), '?') != name.end();
}

bool is_dot_name(const FcbName& name) { return name[0] == '.'; }

bool short_form(std::string_view host, FcbName& out) {
  if (host.empty() || host.size() > 12) return false;
  const std::size_t dot = host.find('.');
  const std::string_view base = host.substr(0, dot);
  const std::string_view ext = dot == std::string_view::npos ? std::string_view{} : host.substr(dot + 1);
  if (base.empty() || base.size() > 8) return false;
  if (dot != std::string_view::npos && (ext.empty() || ext.size() > 3)) return false;
  FcbName name = blank_name();
  if (!fill_field(base, name.data(), 8, false) || !fill_field(ext, name.data() + 8, 3, false)) return false;
  if (is_device_name(name)) return false;
  out = name;
  return true;
}

FcbName alias_form(std::string_view host, int level) {
  std::string_view rest = host;
  while (!rest.empty() && rest.front() == '.') rest.remove_prefix(1);
  const std::size_t dot = rest.rfind('.');
  const std::string_view base = dot == std::string_view::npos ? rest : rest.substr(0, dot);
  const std::string_view ext = dot == std::string_view::npos ? std::string_view{} : rest.substr(dot + 1);

  FcbName name = blank_name();
  const int base_chars = level == 1 ? 4 : 2;
  const int hash_chars = level == 1 ? 3 : 5;
  int n = alias_chars(base, base_chars, name.data());
  name[n++] = '~';
  std::uint64_t h = name_hash(host, level);
  for (int i = 0; i < hash_chars; ++i) {
    name[n++] = hash_digits[h % 36];
    h /= 36;
  }
  alias_chars(ext, 3, name.data() + 8);
  return name;
}

bool is_all_capitals(std::string_view host) {
  return std::none_of(host.begin(), host.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

bool parse_dos_name(std::string_view text, FcbName& out, bool wildcards) {
  FcbName name = blank_name();
  if (text == "." || text == "..") {
    std::memcpy(name.data(), text.data(), text.size());
    out = name;
    return true;
  }
  const std::size_t dot = text.find('.');
  const std::string_view base = text.substr(0, dot);
  const std::string_view ext = dot == std::string_view::npos ? std::string_view{} : text.substr(dot + 1);
  if (base.empty()) return false;
  if (!fill_field(base, name.data(), 8, wildcards) || !fill_field(ext, name.data() + 8, 3, wildcards)) {
    return false;
  }
  out = name;
  return true;
}

bool fcb_matches(const FcbName& pattern, const FcbName& name) {
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (pattern[i] != '?' && pattern[i] != name[i]) return false;
  }
  return true;
}

void dos_text(const FcbName& name, char (&out)[13]) {
  int n = 0;
  for (int i = 0; i < 8 && name[i] != ' '; ++i) out[n++] = name[i];
  if (name[8] != ' ') {
    out[n++] = '.';
    for (int i = 8; i < 11 && name[i] != ' '; ++i) out[n++] = name[i];
  }
  out[n] = 0;
}

std::string dos_text(const FcbName& name) {
  char out[13];
  dos_text(name, out);
  return out;
}

void NameTable::reset(std::size_t count, const FcbName* names) {
  std::size_t capacity = 16;
  while (capacity < count * 2) capacity *= 2;
  slots_.assign(capacity, none);
  mask_ = capacity - 1;
  names_ = names;
}

std::size_t NameTable::slot_of(const FcbName& name) const {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  for (char c : name) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ULL;
  }
  std::size_t slot = static_cast<std::size_t>(h ^ (h >> 29)) & mask_;
  while (slots_[slot] != none && names_[slots_[slot]] != name) slot = (slot + 1) & mask_;
  return slot;
}

std::uint32_t NameTable::find(const FcbName& name) const {
  if (slots_.empty()) return none;
  return slots_[slot_of(name)];
}

std::uint32_t NameTable::put(const FcbName& name, std::uint32_t entry) {
  const std::size_t slot = slot_of(name);
  const std::uint32_t previous = slots_[slot];
  slots_[slot] = entry;
  return previous;
}

FcbName natural_name(std::string_view host) {
  FcbName name;
  if (!short_form(host, name)) name = alias_form(host, 1);
  return name;
}

namespace {

// One mapping of a directory's host names to DOS names, in rounds: the names kept
// from before, the valid short names, the usual aliases, and the further hashes of
// the aliases that collided.
class DirectoryNaming {
 public:
  DirectoryNaming(std::span<const std::string_view> hosts, std::vector<FcbName>& out, NameTable& table)
      : hosts_(hosts), out_(out), table_(table), count_(static_cast<std::uint32_t>(hosts.size())), holds_(count_, 0) {
    out_.resize(count_);
    table_.reset(count_, out_.data());
  }

  // Names kept from before go first: nothing that arrives later displaces them. The
  // others are given back.
  std::vector<std::uint32_t> place_kept(std::span<const KeptName> kept) {
    std::vector<std::uint32_t> fresh;
    fresh.reserve(count_);
    for (std::uint32_t i = 0; i < count_; ++i) {
      if (kept.empty() || !kept[i].held || table_.find(kept[i].name) != NameTable::none) {
        fresh.push_back(i);
        continue;
      }
      out_[i] = kept[i].name;
      table_.put(out_[i], i);
      holds_[i] = holds_kept;
      if (out_[i] != natural_name(hosts_[i])) unnatural_[i] = true;
    }
    return fresh;
  }

  // Valid short names next: they are never displaced by an alias. Gives the names
  // that get an alias.
  std::vector<std::uint32_t> place_short(std::span<const std::uint32_t> fresh) {
    std::vector<std::uint32_t> long_names;
    for (std::uint32_t i : fresh) {
      if (!short_form(hosts_[i], out_[i])) {
        long_names.push_back(i);
        continue;
      }
      holds_[i] = holds_short;
      const std::uint32_t held = table_.find(out_[i]);
      if (held == NameTable::none) {
        table_.put(out_[i], i);
        continue;
      }
      long_names.push_back(case_twin_loser(i, held));
    }
    return long_names;
  }

  // The usual alias, kept by the first in byte order of those that share it. Gives
  // the names that need a further hash.
  std::vector<std::uint32_t> place_aliases(std::span<const std::uint32_t> long_names) {
    std::vector<std::uint32_t> collided;
    for (std::uint32_t i : long_names) {
      out_[i] = alias_form(hosts_[i], 1);
      const std::uint32_t held = table_.find(out_[i]);
      if (held == NameTable::none) {
        table_.put(out_[i], i);
      } else if (holds_[held] != 0 || hosts_[held] < hosts_[i]) {
        collided.push_back(i);
      } else {
        table_.put(out_[i], i);
        collided.push_back(held);
      }
    }
    return collided;
  }

  // Further hashes, given out in byte order so that the result depends only on the
  // set of names (and the names kept).
  void place_further(std::vector<std::uint32_t> collided) {
    std::sort(collided.begin(), collided.end(),
              [&](std::uint32_t a, std::uint32_t b) { return hosts_[a] < hosts_[b]; });
    for (std::uint32_t i : collided) {
      unnatural_[i] = true;
      if (!place_hashed(i)) place_numbered(i);
    }
  }

  // Whether each name is the one natural_name() gives.
  void tell_natural(std::vector<bool>& natural) const {
    natural.assign(count_, true);
    for (std::uint32_t i = 0; i < count_; ++i) {
      if (unnatural_[i]) natural[i] = false;
    }
  }

 private:
  // 1: a short name of its own, 2: a name kept from before; either beats an alias.
  static constexpr std::uint8_t holds_short = 1;
  static constexpr std::uint8_t holds_kept = 2;

  // Case twins: the all-capitals name keeps the short name, else the first in byte
  // order; a name kept from before keeps it against both. Gives the one that loses.
  std::uint32_t case_twin_loser(std::uint32_t i, std::uint32_t held) {
    const bool i_caps = is_all_capitals(hosts_[i]);
    const bool held_caps = is_all_capitals(hosts_[held]);
    const bool i_wins = holds_[held] != holds_kept && (i_caps != held_caps ? i_caps : hosts_[i] < hosts_[held]);
    const std::uint32_t loser = i_wins ? held : i;
    if (i_wins) table_.put(out_[i], i);
    holds_[loser] = 0;
    unnatural_[loser] = true;  // its natural name is the short one it lost
    return loser;
  }

  bool place_hashed(std::uint32_t i) {
    for (int level = 2; level <= last_hash_level; ++level) {
      out_[i] = alias_form(hosts_[i], level);
      if (table_.find(out_[i]) == NameTable::none) {
        table_.put(out_[i], i);
        return true;
      }
    }
    return false;
  }

  // Practically unreachable: ~ and seven digits, keeping the extension.
  void place_numbered(std::uint32_t i) {
    for (;;) {
      FcbName name = out_[i];
      char digits[9];
      std::snprintf(digits, sizeof digits, "~%07u", static_cast<unsigned>(++number_ % 10000000));
      std::memcpy(name.data(), digits, 8);
      if (table_.find(name) == NameTable::none) {
        out_[i] = name;
        table_.put(name, i);
        return;
      }
    }
  }

  std::span<const std::string_view> hosts_;
  std::vector<FcbName>& out_;
  NameTable& table_;
  std::uint32_t count_;
  std::vector<std::uint8_t> holds_;
  std::vector<bool> unnatural_ = std::vector<bool>(count_, false);
  std::uint32_t number_ = 0;
};

}  // namespace

void map_directory_names(std::span<const std::string_view> hosts, std::vector<FcbName>& out,
                         NameTable& table, std::span<const KeptName> kept, std::vector<bool>* natural) {
  DirectoryNaming naming(hosts, out, table);
  const std::vector<std::uint32_t> fresh = naming.place_kept(kept);
  const std::vector<std::uint32_t> long_names = naming.place_short(fresh);
  naming.place_further(naming.place_aliases(long_names));
  if (natural != nullptr) naming.tell_natural(*natural);
}

}  // namespace corvina::platform
