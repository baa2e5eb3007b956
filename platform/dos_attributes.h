#pragma once
// DOS attribute bits of host entries. R is the absence of every write bit; H, S and
// A live in the extended attribute user.DOSATTRIB as "0x" and hex digits.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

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

// The attribute byte of an entry: R from `mode`, D for a directory, H S A from the
// extended attribute when `xattr_length` is not negative, else the defaults.
std::uint8_t entry_attributes(mode_t mode, std::string_view host_name, long long xattr_length,
                              std::string_view xattr_value);

// Mode bits for a new R state: setting R clears every write bit, clearing it gives
// back the owner's.
mode_t mode_with_read_only(mode_t mode, bool read_only);
inline bool is_read_only(mode_t mode) { return (mode & 0222) == 0; }

}  // namespace corvina::platform
