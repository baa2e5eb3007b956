#pragma once
// DOS names of host entries: the 8.3 form, its validity, the aliases given to long
// and case-twin host names, wildcard matching, and the mapping of one directory's
// host names to unique DOS names.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvina::platform {

// A name in FCB form: 8 base and 3 extension characters, blank-padded, upper case.
// "." and ".." keep their dots in the base field.
using FcbName = std::array<char, 11>;

// True for a character allowed in a DOS name (after upper-casing).
bool is_dos_name_char(unsigned char c);
// CON, PRN, AUX, NUL, COM1-4, LPT1-3, whatever the extension.
bool is_device_name(const FcbName& name);
bool has_wildcards(const FcbName& name);
bool is_dot_name(const FcbName& name);  // "." or ".."

// The DOS name a host name keeps when, upper-cased, it is a valid 8.3 name that
// is not a device name.
bool short_form(std::string_view host, FcbName& out);
// The alias of a host name: level 1 is the usual one (QUAR~K3F.TXT); levels 2 and
// up are the deterministic further hashes that tell colliding aliases apart.
FcbName alias_form(std::string_view host, int level);
// True when the host name has no lower-case letter.
bool is_all_capitals(std::string_view host);

// A name given by the program: case-insensitive, a trailing dot means no
// extension; `*` and `?` only when `wildcards`. False for a name DOS would refuse.
bool parse_dos_name(std::string_view text, FcbName& out, bool wildcards);
// FCB matching: `?` matches any character, blanks included.
bool fcb_matches(const FcbName& pattern, const FcbName& name);

// "NAME.EXT" (no dot without an extension), at most 12 characters.
std::string dos_text(const FcbName& name);
void dos_text(const FcbName& name, char (&out)[13]);

// An open-addressing index from DOS names to entry numbers, for one directory. An
// entry keeps its slot for good: pointing the slot of its name at another entry is
// how a name passes on.
class NameTable {
 public:
  static constexpr std::uint32_t none = 0xFFFFFFFF;
  // Prepares for `count` names; `names` holds the name of each entry number.
  void reset(std::size_t count, const FcbName* names);
  // After the names moved (their vector grew): the same slots over the new place.
  void rebind(const FcbName* names) { names_ = names; }
  // True when `count` names no longer fit without a reset.
  bool full_for(std::size_t count) const { return count * 2 > slots_.size(); }
  std::uint32_t find(const FcbName& name) const;
  // Points the slot of `name` at `entry`; returns the entry it held, or none.
  std::uint32_t put(const FcbName& name, std::uint32_t entry);
  std::size_t slot_count() const { return slots_.size(); }

 private:
  std::size_t slot_of(const FcbName& name) const;
  std::vector<std::uint32_t> slots_;
  const FcbName* names_ = nullptr;
  std::size_t mask_ = 0;
};

// A name a host entry has shown before and keeps, whatever the rules below would give
// it now (`held` false: the entry is new and takes what the rules give).
struct KeptName {
  bool held = false;
  FcbName name{};
};

// Gives every host name of one directory exactly one DOS name: names kept from
// before stay; of the others, valid short names keep their upper-case form (of case
// twins the all-capitals one, else the first in byte order), every other name gets
// its alias, and colliding aliases are told apart by the further hashes, the first in
// byte order keeping the usual alias. A kept name is never given to another entry.
// `out[i]` is the name of `hosts[i]`; `table` indexes them; `kept`, when not empty,
// runs parallel to `hosts`. `natural`, when given, tells for each whether its name is
// its natural_name() below.
void map_directory_names(std::span<const std::string_view> hosts, std::vector<FcbName>& out,
                         NameTable& table, std::span<const KeptName> kept = {},
                         std::vector<bool>* natural = nullptr);

// The name an entry shows when nothing else in its directory competes for it: its
// short form, else its usual alias.
FcbName natural_name(std::string_view host);

}  // namespace corvina::platform
