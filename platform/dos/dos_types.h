#pragma once
// Values of the DOS interface: attribute bits, error numbers, search records,
// critical-error records.
#include <cstdint>

namespace corvina::platform {

inline constexpr std::uint8_t attr_read_only = 0x01;
inline constexpr std::uint8_t attr_hidden = 0x02;
inline constexpr std::uint8_t attr_system = 0x04;
inline constexpr std::uint8_t attr_volume = 0x08;
inline constexpr std::uint8_t attr_directory = 0x10;
inline constexpr std::uint8_t attr_archive = 0x20;
// A bit DOS never sets on an entry, set by find first and find next on an entry that
// is a symbolic link on the host, so that a walk over a whole tree keeps out of
// linked directories (which may lead round in a loop or off the drive). Tests of the
// other bits leave it alone; it is never stored, and set_attributes refuses it.
inline constexpr std::uint8_t attr_link = 0x40;

// DOS extended error codes used by the layer.
enum DosError : std::uint16_t {
  dos_ok = 0,
  dos_invalid_function = 1,
  dos_file_not_found = 2,
  dos_path_not_found = 3,
  dos_too_many_open = 4,
  dos_access_denied = 5,
  dos_invalid_handle = 6,
  dos_insufficient_memory = 8,
  dos_invalid_access = 12,
  dos_invalid_drive = 15,
  dos_remove_current_dir = 16,
  dos_not_same_device = 17,
  dos_no_more_files = 18,
  dos_write_protected = 19,
  dos_drive_not_ready = 21,
  dos_seek_error = 25,
  dos_write_fault = 29,
  dos_read_fault = 30,
  dos_general_failure = 31,
  dos_sharing_violation = 32,
  dos_lock_violation = 33,
  dos_file_exists = 80,
};

// Open modes (DOS 3Dh, access bits).
inline constexpr int open_read = 0;
inline constexpr int open_write = 1;
inline constexpr int open_read_write = 2;

// Seek origins (DOS 42h).
inline constexpr int seek_set = 0;
inline constexpr int seek_cur = 1;
inline constexpr int seek_end = 2;

// The disk transfer area of a directory search (find first / find next).
struct FindData {
  std::uint8_t attrib = 0;
  std::uint16_t time = 0;  // DOS time word
  std::uint16_t date = 0;  // DOS date word
  std::uint64_t size = 0;  // not cut to 32 bits
  char name[13] = {};      // 8.3 DOS name, NUL-terminated
  std::uint32_t search_slot = 0;  // reserved: the layer's search state
};

// Free space (DOS 36h); the values are not cut to 16 bits. The host keeps some
// blocks for its superuser: `available_clusters` are those the user can write,
// `free_clusters` all that are not in use (available ones included).
struct DiskFree {
  std::uint64_t sectors_per_cluster = 0;
  std::uint64_t bytes_per_sector = 0;
  std::uint64_t available_clusters = 0;
  std::uint64_t free_clusters = 0;
  std::uint64_t total_clusters = 0;
};

// DOS 59h.
struct ExtendedError {
  std::uint16_t code = 0;
  std::uint8_t error_class = 0;
  std::uint8_t action = 0;
  std::uint8_t locus = 0;
};

// What a critical-error handler (interrupt 24h) is told, and what it answers.
struct CriticalError {
  bool writing = false;
  int drive = -1;            // 0 = A; -1 for a character device
  std::uint16_t error = 0;   // DOS extended error code
};
enum class CriticalAction : std::uint8_t { ignore = 0, retry = 1, abort = 2, fail = 3 };
using CriticalHandler = CriticalAction (*)(const CriticalError&);

}  // namespace corvina::platform
