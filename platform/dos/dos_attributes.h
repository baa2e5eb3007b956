#pragma once
// DOS attribute bits of host entries. R is the file being read-only for the user
// running the program; H, S and A live in the extended attribute user.DOSATTRIB as
// "0x" and hex digits.
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/host_api/host_fs.h"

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

// The attribute byte of an entry: R as given, D for a directory, H S A from the
// extended attribute when `has_bits`, else the defaults.
std::uint8_t entry_attributes(mode_t mode, std::string_view host_name, bool has_bits, std::uint8_t bits,
                              bool read_only);

// R as the user running the program meets it: the file is read-only for them when
// the permission bits the host checks for them (the owner's, the group's or the
// others', from the owner and groups in the stat) have no write bit. The superuser,
// whom the mode does not stop, sees R on an entry without any write bit.
bool user_can_write(const HostCredentials& who, const struct stat& st);

// Mode bits for a new R state: setting R clears every write bit, clearing it gives
// back the owner's.
mode_t mode_with_read_only(mode_t mode, bool read_only);
inline bool has_no_write_bit(mode_t mode) { return (mode & 0222) == 0; }

}  // namespace corvina::platform
