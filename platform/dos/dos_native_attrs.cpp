// What file systems other than the local disks keep or refuse. The attributes a file
// system keeps itself: the FAT directory entry's byte and the
// Windows attribute word of NTFS. Windows and DOS tools read and set these, so the
// layer does too where they are to be had.
#include "platform/dos/dos_state.h"

namespace corvina::platform {

namespace {

// The bits of the FAT byte and of the NTFS word that are the DOS attributes; the rest
// (directory, volume, compressed, sparse ...) is the file system's own and is kept.
constexpr std::uint32_t dos_bits = attr_read_only | attr_hidden | attr_system | attr_archive;

}  // namespace

bool fat_refuses(std::string_view host_name) {
  if (host_name.empty()) return false;
  if (host_name.find_first_of(":*?\"<>|\\") != std::string_view::npos) return true;
  return host_name.back() == '.' || host_name.back() == ' ';
}

bool holds_no_such_attribute(long long result) {
  return result == -ENOTTY || result == -ENOTSUP || result == -ENODATA || result == -ENOSYS || result == -EINVAL;
}

long long Dos::State::native_word(AttrStore store, const std::string& path, std::uint32_t& word) {
  if (store == AttrStore::fat_byte) return fs.fat_attributes(path, word);
  std::string value;
  const char* name = store == AttrStore::ntfs3 ? ntfs3_attrib_xattr : ntfs_3g_attrib_xattr;
  const long long read = fs.getxattr(path, name, value);
  if (read < 0) return read;
  return ntfs_word_of(store, value, word) ? 0 : -ENODATA;
}

long long Dos::State::native_bits(AttrStore store, const std::string& path, std::uint8_t& bits) {
  std::uint32_t word = 0;
  const long long read = native_word(store, path, word);
  if (read < 0) return read;
  bits = static_cast<std::uint8_t>(word & dos_bits);
  return 0;
}

long long Dos::State::set_native_bits(AttrStore store, const std::string& path, std::uint8_t bits) {
  std::uint32_t word = 0;
  const long long read = native_word(store, path, word);
  if (read < 0) return read;
  const std::uint32_t changed = (word & ~dos_bits) | (bits & dos_bits);
  if (changed == word) return 0;
  if (store == AttrStore::fat_byte) return fs.set_fat_attributes(path, changed);
  const char* name = store == AttrStore::ntfs3 ? ntfs3_attrib_xattr : ntfs_3g_attrib_xattr;
  return fs.setxattr(path, name, ntfs_value_of(store, changed));
}

}  // namespace corvina::platform
