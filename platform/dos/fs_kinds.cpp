/*
 * Turns a statfs magic number into how far directory watches are relied on and where the DOS
 * attributes are kept, and converts NTFS attribute words to and from their stored bytes. The two
 * conversions mirror each other, so a change of width or byte order in one must be made in both.
 * No state is kept.
 */
#include "platform/dos/fs_kinds.h"

#include <array>
#include <string>
#include <string_view>

namespace corvina::platform {

namespace {

// Local file systems whose inotify watches see every change to a directory.
constexpr std::array<unsigned long, 12> watched_locally = {
    0xEF53,      // ext2, ext3, ext4
    0x58465342,  // xfs
    0x9123683E,  // btrfs
    0x01021994,  // tmpfs
    0x858458F6,  // ramfs
    0xF2F52010,  // f2fs
    0x3153464A,  // jfs
    0x52654973,  // reiserfs
    0x2FC12FC1,  // zfs
    0xCA451A4E,  // bcachefs
    0x794C7630,  // overlayfs
    0x73717368,  // squashfs (never changes)
};

constexpr unsigned long msdos_magic = 0x4D44;   // vfat, msdos
constexpr unsigned long exfat_magic = 0x2011BAB0;
constexpr unsigned long ntfs3_magic = 0x7366746E;

}  // namespace

FsKind fs_kind_of(unsigned long f_type) {
  FsKind kind;
  // The struct defaults to true, so an unlisted type, vfat included, must be cleared here.
  kind.watches_trusted = false;
  for (unsigned long local : watched_locally) {
    if (local == f_type) kind.watches_trusted = true;
  }
  if (f_type == msdos_magic || f_type == exfat_magic) kind.store = AttrStore::fat_byte;
  if (f_type == ntfs3_magic) kind.store = AttrStore::ntfs3;
  return kind;
}

bool ntfs_word_of(AttrStore store, std::string_view value, std::uint32_t& word) {
  if (store == AttrStore::ntfs3) {
    if (value.size() != 1) return false;
    word = static_cast<unsigned char>(value[0]);
    return true;
  }
  if (value.size() != 4) return false;
  word = 0;
  // Without the unsigned cast, a byte from 0x80 up could sign-extend over the bytes already
  // gathered.
  for (char c : value) word = (word << 8) | static_cast<unsigned char>(c);
  return true;
}

std::string ntfs_value_of(AttrStore store, std::uint32_t word) {
  // Bits above the low eight are dropped: 0x2021 is stored as 0x21.
  if (store == AttrStore::ntfs3) return std::string(1, static_cast<char>(word & 0xFF));
  std::string value(4, '\0');
  for (int i = 3; i >= 0; --i, word >>= 8) value[static_cast<std::size_t>(i)] = static_cast<char>(word & 0xFF);
  return value;
}

}  // namespace corvina::platform
