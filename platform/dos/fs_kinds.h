#pragma once
// What the layer needs to know of the file system a directory lies on: whether its
// directory watches report every change (local disks) or only those made on this
// machine (network and FUSE mounts), and where it keeps the DOS attributes.
#include <cstdint>
#include <string>
#include <string_view>

namespace corvina::platform {

enum class AttrStore : std::uint8_t {
  user_xattr,  // user.DOSATTRIB, the text Samba keeps
  fat_byte,    // the FAT directory entry's own byte, through the FAT ioctls
  ntfs_3g,     // system.ntfs_attrib_be, four bytes big-endian (ntfs-3g)
  ntfs3,       // system.dos_attrib, one byte (the kernel's ntfs3)
};

struct FsKind {
  bool watches_trusted = true;
  AttrStore store = AttrStore::user_xattr;
};

inline constexpr unsigned long fuse_magic = 0x65735546;

// The kind a statfs f_type names. FUSE says nothing of what is behind it: the
// caller looks closer (an NTFS volume answers for its attribute).
FsKind fs_kind_of(unsigned long f_type);

// The names of the extended attributes NTFS exposes the Windows attributes under.
inline constexpr char ntfs_3g_attrib_xattr[] = "system.ntfs_attrib_be";
inline constexpr char ntfs3_attrib_xattr[] = "system.dos_attrib";

// The Windows attribute word of an NTFS entry from its extended attribute's value,
// and the value for a word; false when the value has not the store's length.
bool ntfs_word_of(AttrStore store, std::string_view value, std::uint32_t& word);
std::string ntfs_value_of(AttrStore store, std::uint32_t word);

}  // namespace corvina::platform
