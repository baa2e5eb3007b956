/*
 * Converts DOS attribute bits to and from their stored text, and works out an entry's attribute
 * byte from its host mode, name and stored bits. What was read goes through xattr_bits_of to
 * parse_dos_attrib; entry_attributes then takes those bits, or the defaults by name, and adds D
 * and R. Nothing here touches the file system: callers pass in the mode, the text and the
 * credentials.
 */
#include "platform/dos/dos_attributes.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include "platform/dos/dos_types.h"

namespace corvina::platform {

bool parse_dos_attrib(std::string_view value, std::uint8_t& bits) {
  if (value.size() < 3 || value[0] != '0' || (value[1] != 'x' && value[1] != 'X')) return false;
  unsigned number = 0;
  std::size_t i = 2;
  // At most eight digits are taken, so the number fits 32 bits, and the first other character ends
  // it. "0x21" reads as 0x21, of which the mask leaves 0x20.
  for (; i < value.size() && i < 10; ++i) {
    const char c = value[i];
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) break;
    number = number * 16 + static_cast<unsigned>(digit);
  }
  if (i == 2) return false;
  bits = static_cast<std::uint8_t>(number & xattr_bits);
  return true;
}

std::string format_dos_attrib(std::uint8_t bits) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(bits & xattr_bits));
  return text;
}

std::uint8_t default_xattr_bits(std::string_view host_name, bool directory) {
  std::uint8_t bits = directory ? 0 : attr_archive;
  if (!host_name.empty() && host_name.front() == '.') bits |= attr_hidden;
  return bits;
}

bool xattr_bits_of(long long length, std::string_view value, std::uint8_t& bits) {
  return length >= 0 && parse_dos_attrib(value, bits);
}

std::uint8_t entry_attributes(mode_t mode, std::string_view host_name, bool has_bits, std::uint8_t bits,
                              bool read_only) {
  const bool directory = S_ISDIR(mode);
  if (!has_bits) bits = default_xattr_bits(host_name, directory);
  if (directory) bits |= attr_directory;
  if (read_only) bits |= attr_read_only;
  return bits;
}

bool user_can_write(const HostCredentials& who, const struct stat& st) {
  if (who.uid == 0) return !has_no_write_bit(st.st_mode);
  // The first class that matches decides alone: the owner of a 0464 file cannot write it, even as
  // a member of its group.
  if (st.st_uid == who.uid) return (st.st_mode & S_IWUSR) != 0;
  const bool member = st.st_gid == who.gid ||
                      std::find(who.groups.begin(), who.groups.end(), st.st_gid) != who.groups.end();
  if (member) return (st.st_mode & S_IWGRP) != 0;
  return (st.st_mode & S_IWOTH) != 0;
}

// Setting and then clearing R turns 0664 into 0444 and then 0644: the group's write bit does not
// come back.
mode_t mode_with_read_only(mode_t mode, bool read_only) {
  if (read_only) return mode & ~static_cast<mode_t>(0222);
  return mode | S_IWUSR;
}

}  // namespace corvina::platform
