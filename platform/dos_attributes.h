#pragma once
// DOS attribute bits of host entries. R is the absence of every write bit; H, S and
// A live in the extended attribute user.DOSATTRIB as "0x" and hex digits.
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace corvina::platform {

inline constexpr char dos_attrib_xattr[] = "user.DOSATTRIB";
// The bits kept in the extended attribute.
inline constexpr std::uint8_t xattr_bits = 0x02 | 0x04 | 0x20;

// Reads the "0x..." text (also the hex prefix that longer binary forms start with).
bool parse_dos_attrib(std::string_view value, std::uint8_t& bits);
std::string format_dos_attrib(std::uint8_t bits);

// H, S and A of an entry without the extended attribute: H for names beginning
// with a dot, A for files, S never.
std::uint8_t default_xattr_bits(std::string_view host_name, bool directory);

// What an extended attribute read gave: true with its H, S and A when it was there
// and readable. `length` is the read's result (negative: not there).
bool xattr_bits_of(long long length, std::string_view value, std::uint8_t& bits);

// The attribute byte of an entry: R from `mode`, D for a directory, H S A from the
// extended attribute when `has_bits`, else the defaults.
std::uint8_t entry_attributes(mode_t mode, std::string_view host_name, bool has_bits, std::uint8_t bits);

// Mode bits for a new R state: setting R clears every write bit, clearing it gives
// back the owner's.
mode_t mode_with_read_only(mode_t mode, bool read_only);
inline bool is_read_only(mode_t mode) { return (mode & 0222) == 0; }

// H, S and A read from the extended attributes of files, kept by device and inode
// for as long as the file's change time shows that its attributes cannot have
// changed (setting an extended attribute sets the change time). It spares a
// directory read again most of its extended-attribute reads.
class AttributeMemo {
 public:
  // True when the entry's bits are known: `has_bits` false means the attribute was
  // not there (the defaults apply).
  bool recall(const struct stat& st, bool& has_bits, std::uint8_t& bits) const;
  // Keeps what was read, unless the change time is not older than `settled`
  // (seconds since the epoch): a later change could then carry the same time.
  void keep(const struct stat& st, bool has_bits, std::uint8_t bits, std::int64_t settled);
  void clear() { values_.clear(); }

 private:
  struct Key {
    dev_t dev;
    ino_t ino;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const { return std::hash<std::uint64_t>()(k.ino * 31 + k.dev); }
  };
  struct Value {
    std::int64_t ctime_sec;
    std::int64_t ctime_nsec;
    bool has_bits;
    std::uint8_t bits;
  };
  static constexpr std::size_t limit = 1'000'000;
  std::unordered_map<Key, Value, KeyHash> values_;
};

}  // namespace corvina::platform
